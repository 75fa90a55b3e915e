#include "support/ContextFixture.h"

#include "app/Language.h"

#include <QLocale>

ContextFixture::ContextFixture(const PodOptions& options) : context(options)
{
    context.LanguageCode = LanguageCodeForLocale(QLocale::system());
    context.started = true;
    boxes.attach(context.seams);
}
