/*
 * Builds a fixed-size modal dialog in code and places its controls by hand instead of with a
 * layout. The constructor creates the controls and fills the labels from the version record;
 * CreateWindow then sets the memo and may replace the window title and the program title.
 * Positions are worked out only in Relayout, which showEvent runs, so texts have to be set before
 * the window is shown. SetMemoContent leaves the line count in m_memoLines, from which Relayout
 * takes the memo's height.
 */
#include "widgets/AboutBox.h"

#include "base/VersionRecord.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

#include <cmath>

namespace {

// The maker's emblem, drawn so that no image file is needed: three linked nodes on a
// rounded tile, the picture of a relation.
class LogoEmblem : public QWidget
{
public:
    explicit LogoEmblem(QWidget* parent) : QWidget(parent) { setFixedSize(48, 48); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(40, 60, 120), 2));
        p.setBrush(QColor(40, 60, 120));
        // The inset of 2 pixels keeps the antialiased outline, drawn with a pen 2 wide, from being
        // cut at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 9, 9);
        const QPointF a(14, 33), b(34, 14), c(35, 35);
        p.setPen(QPen(QColor(230, 210, 130), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(a, b);
        p.drawLine(a, c);
        p.drawLine(b, c);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 240, 200));
        for (const QPointF& node : {a, b, c})
            p.drawEllipse(node, 5.5, 5.5);
        // The red dot of radius 3 lies on the node of radius 5.5 drawn just before, so a pale ring
        // stays visible around it.
        p.setBrush(QColor(200, 60, 50));
        p.drawEllipse(a, 3, 3);
    }
};

constexpr int kMargin = 8;
constexpr int kMinWidth = 400;
// SetMemoContent and Relayout both multiply this by the line count; three memo lines take 57
// pixels.
constexpr int kMemoLineHeight = 19;

} // namespace

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Background());
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    PanelLogo = new QFrame(this);
    PanelLogo->setObjectName(QStringLiteral("PanelLogo"));
    PanelLogo->setFrameShape(QFrame::Box);
    PanelLogo->setFrameShadow(QFrame::Sunken);
    auto* emblem = new LogoEmblem(PanelLogo);
    emblem->setObjectName(QStringLiteral("ImageLogo"));
    // At 8, 8 the emblem of 48 pixels sits centred in the height of 64 that Relayout gives the
    // panel, and ends 16 pixels before the maker's name at x = 72.
    emblem->move(8, 8);
    LabelMaker = new QLabel(VersionInfoValue(QStringLiteral("CompanyName")), PanelLogo);
    LabelMaker->setObjectName(QStringLiteral("LabelMaker"));
    QFont makerFont = LabelMaker->font();
    makerFont.setPointSizeF(makerFont.pointSizeF() * 1.6);
    makerFont.setBold(true);
    LabelMaker->setFont(makerFont);

    PanelTitle = new QFrame(this);
    PanelTitle->setObjectName(QStringLiteral("PanelTitle"));
    PanelTitle->setFrameShape(QFrame::Panel);
    PanelTitle->setFrameShadow(QFrame::Raised);
    LabelTitle = new QLabel(PanelTitle);
    LabelTitle->setObjectName(QStringLiteral("LabelTitle"));
    QFont titleFont = LabelTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2);
    titleFont.setBold(true);
    LabelTitle->setFont(titleFont);

    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    LabelDescription = label("LabelDescription");
    LabelDescription->setAlignment(Qt::AlignCenter);
    LabelFileVersion = label("LabelFileVersion");
    LabelProductVersion = label("LabelProductVersion");
    LabelBuilt = label("LabelBuilt");
    LabelCopyright = label("LabelCopyright");

    MemoContent = new QTextEdit(this);
    MemoContent->setObjectName(QStringLiteral("MemoContent"));
    MemoContent->setReadOnly(true);
    MemoContent->setFrameShape(QFrame::NoFrame);
    MemoContent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MemoContent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With an unfilled viewport the dialog's yellow shows behind the memo text.
    MemoContent->viewport()->setAutoFillBackground(false);
    MemoContent->document()->setDocumentMargin(1);
    // One text line is one memo line: the window widens for the longest (a repository path)
    // rather than wrapping it out of the memo's 19 pixels a line.
    MemoContent->setLineWrapMode(QTextEdit::NoWrap);
    // Hidden explicitly until SetMemoContent gets a text, because Relayout decides by isHidden()
    // whether the memo takes any room.
    MemoContent->hide();

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // Needs all the labels, so it comes last.
    FillFromVersionRecord();
}

void TfrmAbout::FillFromVersionRecord()
{
    LabelDescription->setText(VersionInfoValue(QStringLiteral("FileDescription")));
    LabelFileVersion->setText(QStringLiteral("File Version: ") +
                              VersionInfoValue(QStringLiteral("FileVersion")));
    // The date shown is the program file's last modification time, not an entry of the version
    // record.
    const QDateTime built = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
    LabelBuilt->setText(QStringLiteral("Built on: ") +
                        QLocale().toString(built, QStringLiteral("yyyy MMMM dd,dddd hh:mm:ss")));
    LabelTitle->setText(VersionInfoValue(QStringLiteral("ProductName")));
    LabelCopyright->setText(VersionInfoValue(QStringLiteral("LegalCopyright")));
    LabelProductVersion->setText(QStringLiteral("Product Version: ") +
                                 VersionInfoValue(QStringLiteral("ProductVersion")));
}

// The empty case also sets m_memoLines back, so a window can be given a memo and lose it again. A
// lone "@" is not empty: it shows a blank memo one line high.
void TfrmAbout::SetMemoContent(const QString& text)
{
    if (text.isEmpty()) {
        MemoContent->clear();
        MemoContent->hide();
        m_memoLines = 0;
        return;
    }
    const bool left = text.startsWith(QLatin1Char('@'));
    QString body = left ? text.mid(1) : text;
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QTextOption option = MemoContent->document()->defaultTextOption();
    option.setAlignment(left ? Qt::AlignLeft : Qt::AlignHCenter);
    MemoContent->document()->setDefaultTextOption(option);
    MemoContent->setPlainText(body);
    // Counted after the line ends are unified: "@one\r\ntwo" becomes "one\ntwo", two lines and 38
    // pixels. A line break at the very end counts as one more line.
    m_memoLines = static_cast<int>(body.count(QLatin1Char('\n'))) + 1;
    MemoContent->setFixedHeight(kMemoLineHeight * m_memoLines);
    MemoContent->show();
}

void TfrmAbout::Relayout()
{
    // The widths and heights read below are the labels' actual sizes, so each label must first
    // take the size of its current text.
    for (QLabel* l : {LabelTitle, LabelDescription, LabelFileVersion, LabelProductVersion, LabelBuilt,
                      LabelCopyright, LabelMaker})
        l->adjustSize();

    // The widest item decides, but never below 400: a title 300 wide asks for 326 and gets 400,
    // one of 450 makes the window 476. The build date counts four margins because it is indented
    // by two on the left.
    const QSize title = LabelTitle->sizeHint();
    int width = std::max({kMinWidth, title.width() + 10 + 2 * kMargin, LabelCopyright->width() + 2 * kMargin,
                          LabelDescription->width() + 2 * kMargin, LabelBuilt->width() + 4 * kMargin});
    // isHidden() reports only an explicit hide, so the test also works before the window is on
    // screen, when isVisible() is false for every child.
    if (!MemoContent->isHidden()) {
        int memo = static_cast<int>(std::ceil(MemoContent->document()->idealWidth())) + 2 * kMargin + 4;
        // Only the memo's claim is capped, at nine tenths of the available screen width: 1728 of
        // 1920 pixels. A longer line is cut off, as the memo has no scroll bars.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            memo = std::min(memo, screen->availableGeometry().width() * 9 / 10);
        width = std::max(width, memo);
    }
    const int inner = width - 2 * kMargin;

    int y = kMargin;
    PanelLogo->setGeometry(kMargin, y, inner, 64);
    LabelMaker->move(72, (64 - LabelMaker->height()) / 2);
    y += PanelLogo->height() + kMargin;

    PanelTitle->setGeometry((width - (title.width() + 10)) / 2, y, title.width() + 10, title.height() + 8);
    LabelTitle->setGeometry((PanelTitle->width() - title.width()) / 2,
                            (PanelTitle->height() - title.height()) / 2, title.width(), title.height());
    y += PanelTitle->height() + kMargin;

    LabelDescription->setGeometry(kMargin, y, inner, LabelDescription->height());
    y += LabelDescription->height() + kMargin;
    for (QLabel* l : {LabelFileVersion, LabelProductVersion, LabelBuilt}) {
        l->move(2 * kMargin, y);
        y += l->height() + 2;
    }
    // The loop has already left 2 pixels under its last label; the rest makes up one full margin.
    y += kMargin - 2;
    LabelCopyright->move((width - LabelCopyright->width()) / 2, y);
    y += LabelCopyright->height() + kMargin;

    if (!MemoContent->isHidden()) {
        MemoContent->setGeometry(kMargin, y, inner, kMemoLineHeight * m_memoLines);
        y += MemoContent->height() + kMargin;
    }
    const QSize ok = OKButton->sizeHint().expandedTo(QSize(75, 0));
    OKButton->setGeometry((width - ok.width()) / 2, y, ok.width(), ok.height());
    y += ok.height() + kMargin;
    // The height is simply where y ended, so a new control has to advance y before this point. The
    // fixed size also stops the user from resizing a window whose controls would not follow.
    setFixedSize(width, y);
}

void TfrmAbout::showEvent(QShowEvent* e)
{
    // The layout comes first because the centring below uses the final width and height.
    Relayout();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(e);
}

// The texts set here replace those of the constructor; calling FillFromVersionRecord on the window
// afterwards would put the record's title back over PgmTitle. An empty Heading or PgmTitle keeps
// the default.
TfrmAbout* TAboutBoxDlg::CreateWindow(QWidget* parent) const
{
    auto* w = new TfrmAbout(parent);
    w->SetMemoContent(MemoContent);
    if (!Heading.isEmpty())
        w->setWindowTitle(Heading);
    if (!PgmTitle.isEmpty())
        w->LabelTitle->setText(PgmTitle);
    return w;
}

void TAboutBoxDlg::Execute(QWidget* parent) const
{
    TfrmAbout* w = CreateWindow(parent);
    w->exec();
    // Deleted here because closing the dialog only hides it; with a parent it would otherwise stay
    // until the parent goes.
    delete w;
}
