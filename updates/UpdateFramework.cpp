#include "updates/UpdateFramework.h"

#include <QLibrary>

namespace updates {

std::variant<BeginUpdateCheck, QString> loadUpdateFramework(const QString &library)
{
    QLibrary framework(library);
    // Its sessions and their Qt types outlive any one check, so it is never unloaded.
    framework.setLoadHints(QLibrary::PreventUnloadHint);
    if (!framework.load())
        return framework.errorString();
    if (auto begin = reinterpret_cast<BeginUpdateCheck>(framework.resolve(beginUpdateCheckSymbol)))
        return begin;
    return framework.errorString();
}

} // namespace updates
