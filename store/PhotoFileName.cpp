/*
 * Checks that a photo's file name is one plain name that cannot reach outside its folder.
 */
#include "store/PhotoFileName.h"

using namespace Qt::StringLiterals;

bool IsPlainPhotoFileName(const QString& name)
{
    return !name.isEmpty() && name != "."_L1 && name != ".."_L1 && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(0));
}
