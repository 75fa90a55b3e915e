#pragma once

#include <QPixmap>
#include <QWidget>

class UiContext;
class QFrame;
class QLabel;
class QPushButton;

// The About tab (tsAbout): the program's picture centred above the strip of links, and the links to
// the program's home page and its donation page along the bottom, with the Settings button between
// them. The links open with a click, or from the keyboard (Tab, then Enter or Space).
class AboutTab : public QWidget
{
    Q_OBJECT
public:
    explicit AboutTab(UiContext& context, QWidget* parent = nullptr);

    void tsAboutShow();
    // Puts both links back to their normal look and frees the mouse, for when the tab goes
    // out of sight with the pointer on a link.
    void resetLinks();

    // ---- controls; each objectName is its field name ----
    QLabel* iAbout = nullptr;
    QFrame* plABottom = nullptr;
    QLabel* stHome = nullptr;
    QLabel* stDonate = nullptr;
    QPushButton* btnSettings = nullptr;

signals:
    // The Settings button was pressed.
    void settingsRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The About picture of the language file's language, else the English one.
    void ShowPicture();
    void tsAboutResize();
    void plABottomResize();
    // The hover look of a link follows the pointer; the link holds the mouse while inside.
    void stHomeMouseMove(QLabel* sender, int x, int y);
    void stHomeClick();
    void stDonateClick();
    UiContext& m_context;
    QPixmap m_picture; // at its own size
};
