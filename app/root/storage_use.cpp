/*
 * Measures the picture cache by walking its folder, takes the books' share from the book cache and
 * joins both into one line. A new source, a change in the books and a clearing all lead to
 * update(), which measures afresh and emits the one signal that the properties share. The walk
 * runs on the calling thread.
 */
#include "storage_use.h"

#include "app_data.h"
#include "errors.h"

#include <QDirIterator>
#include <QFile>
#include <QLocale>

namespace {

QString megabytes(qint64 bytes)
{
    // The fixed locale keeps the decimal comma on every system: 1,572,864 bytes give "1,5 MB".
    return QLocale(QLocale::German, QLocale::Germany).toString(double(bytes) / (1024.0 * 1024.0), 'f', 1)
        + QStringLiteral(" MB");
}

} // namespace

QString storageUseLine(qint64 bookBytes, qint64 pictureBytes)
{
    return QStringLiteral("Bücher: ") + megabytes(bookBytes) + QStringLiteral(" · Bilder: ") + megabytes(pictureBytes);
}

qint64 pictureCacheBytes(const QString &folder)
{
    if (folder.isEmpty())
        return 0;
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

bool clearPictureCache(const QString &folder)
{
    if (folder.isEmpty())
        return true;
    bool all = true;
    // The entries only: the folder and its layout stay for the caches that use it.
    QDirIterator it(folder, { QStringLiteral("*.d") }, QDir::Files, QDirIterator::Subdirectories);
    // The removal stands left of &&, so one failure does not keep the later files from being
    // tried.
    while (it.hasNext())
        all = QFile::remove(it.next()) && all;
    return all;
}

StorageUse::StorageUse(QObject *parent)
    : QObject(parent)
    , m_pictureFolder(appPictureFolder().value_or(QString()))
{
    update();
}

void StorageUse::setBooks(BookCache *books)
{
    if (m_books == books)
        return;
    // Stops the previous cache from triggering updates; on the first call the connection is empty
    // and nothing happens.
    QObject::disconnect(m_booksChanged);
    m_books = books;
    if (books)
        m_booksChanged = connect(books, &BookCache::booksChanged, this, &StorageUse::update);
    update();
}

void StorageUse::setPictureFolder(const QString &folder)
{
    if (m_pictureFolder == folder)
        return;
    m_pictureFolder = folder;
    update();
}

void StorageUse::update()
{
    m_pictureBytes = pictureCacheBytes(m_pictureFolder);
    m_line = storageUseLine(m_books ? m_books->bytesUsed() : 0, m_pictureBytes);
    Q_EMIT changed();
}

void StorageUse::clearPictures()
{
    clearPictureCache(m_pictureFolder);
    // Measuring again, instead of assuming zero, counts files that stayed.
    update();
}
