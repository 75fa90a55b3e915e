#include "widgets/Resource.h"

#include "base/Language.h"
#include "store/PodError.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

int tagOf(const QObject* object)
{
    return object->property("Tag").toInt();
}

// A page of a tab widget: its caption is the tab's text.
bool setTabCaption(QObject* object, const QString& text)
{
    auto* page = qobject_cast<QWidget*>(object);
    if (!page)
        return false;
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (!tabs)
        return false;
    const int index = tabs->indexOf(page);
    if (index < 0)
        return false;
    tabs->setTabText(index, text);
    return true;
}

} // namespace

void ApplyLanguage(QWidget* form, const QString& code)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->setProperty("ApplicationTitle", InterfaceText(code, 30000));
    form->setWindowTitle(InterfaceText(code, tagOf(form)));

    const QList<QObject*> children = form->findChildren<QObject*>();
    for (QObject* child : children) {
        // What a screen reader says of a control without a caption of its own, and tool-tips.
        if (const int key = child->property("AccessibleTag").toInt(); key > 0) {
            if (auto* widget = qobject_cast<QWidget*>(child))
                widget->setAccessibleName(InterfaceText(code, key));
        }
        if (const int key = child->property("ToolTipTag").toInt(); key > 0) {
            if (auto* widget = qobject_cast<QWidget*>(child))
                widget->setToolTip(InterfaceText(code, key));
            else if (auto* action = qobject_cast<QAction*>(child))
                action->setToolTip(InterfaceText(code, key));
        }
        const int tag = tagOf(child);
        if (tag <= 0)
            continue;
        const QString text = InterfaceText(code, tag);
        if (setTabCaption(child, text))
            continue;
        if (auto* button = qobject_cast<QPushButton*>(child))
            button->setText(text);
        else if (auto* label = qobject_cast<QLabel*>(child))
            label->setText(text);
        else if (auto* check = qobject_cast<QCheckBox*>(child))
            check->setText(text);
        else if (auto* action = qobject_cast<QAction*>(child))
            action->setText(text);
        else
            throw PodError(u"Incomplete language INI file"_s);
    }
    // Texts that are no caption (a grid's headings, a button's tool-tip) follow too: every
    // widget of the window hears of the language. Not the boxes and dialogs the window owns:
    // a box on screen would give its own button texts back for the standard ones.
    QEvent languageChange(QEvent::LanguageChange);
    for (QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow())
            QCoreApplication::sendEvent(child, &languageChange);
    }
}

QString ApplicationTitle()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app ? app->property("ApplicationTitle").toString() : QString();
}

int ScaleByDpi(int length, int dpi)
{
    // Round half to even, as the platform's rounding of the design lengths does.
    return static_cast<int>(std::nearbyint(static_cast<double>(length) * dpi / 96.0));
}

int ScaleByDpi(int length)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? qRound(screen->logicalDotsPerInch()) : 96;
    return ScaleByDpi(length, dpi);
}

// The user's short date form, always with a four-digit year (a two-digit year typed into a
// picker would land in the wrong century); the C locale's month names give way to numbers so
// the date fits the narrow picker.
QString PickerDateFormat(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return u"yyyy-MM-dd"_s;
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(u"yyyy"_s))
        format.replace(u"yy"_s, u"yyyy"_s);
    return format;
}

void centerOnPrimaryScreen(QWidget* form)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize size = screen->size();
    form->move((size.width() - form->frameGeometry().width()) / 2,
               (size.height() - form->frameGeometry().height()) / 2);
}
