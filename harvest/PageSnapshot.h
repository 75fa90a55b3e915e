#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// What the harvest needs of a loaded page, taken in one go from the browser: the title, every
// SPAN's inner HTML and class, and every A's absolute target and inner HTML, in document
// order. A value the document did not give as text is a null QString.
//
// What is taken is bounded: no text longer than MaxTextChars and no more than MaxSnapshotChars
// in all (a day page holds some tens of thousands). A page beyond either is not read at all and
// comes back as tooLarge, without its texts.
struct PageSnapshot
{
    static constexpr int MaxTextChars = 1 << 20;
    static constexpr int MaxSnapshotChars = 8 << 20;

    struct Span
    {
        QString innerHtml;
        QString className;
    };
    struct Link
    {
        QString href;
        QString innerHtml;
    };

    QString title;
    QList<Span> spans;
    QList<Link> links;
    bool tooLarge = false;

    // The script that reads a page into the form fromScriptResult() takes. It runs in a world
    // of its own, so the page's scripts (switched off anyway) cannot change what it sees.
    static QString readerScript();
    // The snapshot from the script's result; anything missing or malformed stays empty/null.
    static PageSnapshot fromScriptResult(const QVariant& result);
};
