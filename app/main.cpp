#include "Configuration.h"
#include "SharedRoutinesCommon.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane - Repository of system objects"));
    SetSettingsSection(QStringLiteral("LocationInfo"));

    QLabel window(QStringLiteral("Quorvane %1").arg(VersionInfoValue(QStringLiteral("FileVersion"))));
    window.setWindowTitle(QStringLiteral("Quorvane -  Database :"));
    window.resize(573, 700);
    window.show();
    return app.exec();
}
