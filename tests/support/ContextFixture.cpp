/*
 * Builds the shared context as a started window would have it, in the system language, with its
 * boxes recorded.
 */
#include "support/ContextFixture.h"

#include "base/Language.h"

#include <QLocale>

ContextFixture::ContextFixture(const PodOptions& options) : context(options)
{
    context.LanguageCode = LanguageCodeForLocale(QLocale::system());
    context.started = true;
    boxes.attach(context.seams);
}
