#include "story_book.h"

#include "errors.h"

#include <QUrl>

namespace {

QCoro::Task<QList<Chapter>> loadBook(BookCache *cache, QString slug, QString epub, DownloadProgress onProgress)
{
    const QUrl address(epub, QUrl::StrictMode);
    if (!address.isValid() || address.isRelative())
        throw FormatError(QStringLiteral("Keine gültige EPUB-Adresse: ") + epub);
    co_return co_await cache->open(std::move(slug), address, std::move(onProgress));
}

} // namespace

BookLoader storyBookLoader(BookCache *cache, const Story &story)
{
    return [cache, slug = story.slug, epub = story.epub](DownloadProgress onProgress) {
        return loadBook(cache, slug, epub, std::move(onProgress));
    };
}

std::shared_ptr<ReadingProgress> storyProgress(ReadingProgressStores &stores, const Story &story)
{
    return stores.forKey(story.slug);
}
