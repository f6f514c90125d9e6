// The XML model's loader: a file read as a document, raw and normalised, then walked with the
// cursor and written out again.
#include "base/QuorvaneErrors.h"
#include "fuzz/FuzzEnv.h"
#include "impact/core/PellamXML.h"

#include <cstddef>
#include <cstdint>

// Visits the nodes by index and puts the cursor back on node i before each move, because a
// successful move changes CurrentIndex. The checks rest on document order: children and next
// siblings have higher indexes, parents and previous siblings lower ones.
static void Walk(TMyXMLNodeList& doc)
{
    const int count = doc.Count();
    for (int i = 0; i < count; ++i) {
        const TMyXMLToken node = doc.Item(i);
        FUZZ_CHECK(node && node.Index() == i);
        node->NodeValue();
        const QString attributes = node->AttributesText();
        const qsizetype eq = attributes.indexOf(QLatin1Char('='));
        // An attribute name needs at least one character before the equals sign, so a text that
        // begins with "=" is passed over.
        if (eq > 0)
            node->GetAttribute(attributes.left(eq).trimmed());
        doc.GoTo(i);
        if (doc.FirstChild())
            FUZZ_CHECK(doc.Current() && doc.CurrentIndex > i);
        doc.GoTo(i);
        if (doc.NextSibling())
            FUZZ_CHECK(doc.CurrentIndex > i);
        doc.GoTo(i);
        if (doc.PrevSibling())
            FUZZ_CHECK(doc.CurrentIndex < i);
        doc.GoTo(i);
        if (doc.Parent())
            FUZZ_CHECK(doc.CurrentIndex < i);
    }
    doc.FormatText(-1, true);
    doc.FileText();
    if (count > 0)
        doc.FileText(count / 2);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzEnv::Get().WriteFile(QStringLiteral("input.xml"), InputBytes(data, size));
    for (const bool normalize : {false, true}) {
        TMyXMLNodeList doc;
        try {
            doc.LoadFromFile(path, normalize);
        } catch (const EQuorvaneError&) {
        }
        // The walk also runs after a refused load, so whatever LoadFromFile leaves behind must
        // still be a consistent list.
        Walk(doc);
    }
    return 0;
}
