/*
 * Adapts the shared start-up checks to the window by passing a callback that reports each failure
 * through the context's critical message box.
 */
#include "app/Startup.h"

#include "widgets/UiContext.h"

bool RunStartupChecks(UiContext& context, InstanceLock& lock)
{
    return RunStartupChecks(context, lock, [&context](const QString& caption, const QString& text) {
        context.ShowBox(QMessageBox::Critical, caption, text);
    });
}
