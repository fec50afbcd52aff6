#include "updates/framework/Install.h"

#include "platform/Folders.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QUuid>

namespace updates {

namespace {

// The first link inside the folder that, followed on disk, leads outside it or nowhere;
// its path inside the folder.
std::optional<QString> linkOutOf(const QString &folder)
{
    const QString real = QFileInfo(folder).canonicalFilePath();
    QDirIterator items(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (items.hasNext()) {
        const QFileInfo item(items.next());
        if (!item.isSymLink())
            continue;
        const QString target = item.canonicalFilePath();
        if (real.isEmpty() || target.isEmpty() || (target != real && !target.startsWith(real + QLatin1Char('/'))))
            return QDir(folder).relativeFilePath(item.filePath());
    }
    return std::nullopt;
}

} // namespace

bool canReplaceBundle(const QString &bundle)
{
    const QFileInfo info(bundle);
    return info.isDir() && platform::canWriteIn(bundle) && platform::canWriteIn(info.absolutePath());
}

std::optional<QString> unusableBundle(const QString &unpacked, const QString &bundleName, const QString &executable)
{
    const QStringList items = QDir(unpacked).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (items != QStringList { bundleName })
        return QStringLiteral("The update does not hold exactly one %1.").arg(bundleName);
    const QString top = unpacked + QLatin1Char('/') + bundleName;
    const QFileInfo folder(top);
    if (folder.isSymLink() || !folder.isDir())
        return QStringLiteral("The update’s %1 is not a folder.").arg(bundleName);
    if (auto link = linkOutOf(top))
        return QStringLiteral("The update’s %1 holds a link that points out of it: %2.").arg(bundleName, *link);
    const QFileInfo program(unpacked + QLatin1Char('/') + bundleName + QStringLiteral("/Contents/MacOS/") + executable);
    if (!program.isFile() || program.isSymLink() || !program.isExecutable())
        return QStringLiteral("The update’s %1 holds no program.").arg(bundleName);
    return std::nullopt;
}

std::optional<QString> replaceBundle(const QString &bundle, const QString &replacement)
{
    switch (platform::exchangePaths(bundle, replacement)) {
    case platform::ExchangeResult::Exchanged:
        return std::nullopt;
    case platform::ExchangeResult::Unsupported:
        return replaceInTwoSteps(bundle, replacement);
    case platform::ExchangeResult::Failed:
        break;
    }
    return QStringLiteral("The new version could not be put in the place of %1.").arg(QDir::toNativeSeparators(bundle));
}

std::optional<QString> replaceInTwoSteps(const QString &bundle, const QString &replacement)
{
    const QString aside = QFileInfo(bundle).absolutePath() + QStringLiteral("/.") + QFileInfo(bundle).fileName()
        + QStringLiteral("-previous-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir parent;
    if (!parent.rename(bundle, aside))
        return QStringLiteral("The current version could not be moved aside.");
    if (!parent.rename(replacement, bundle)) {
        parent.rename(aside, bundle);
        return QStringLiteral("The new version could not be put in place; the current version was kept.");
    }
    if (!parent.rename(aside, replacement))
        QDir(aside).removeRecursively(); // the new version is in place; the old one is not needed
    return std::nullopt;
}

} // namespace updates
