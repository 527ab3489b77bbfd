#pragma once

// How much the app keeps on the device (the downloaded books and the picture cache), as one
// line for the main menu, and the one way to empty the picture cache.

#include "book_cache.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

// "Bücher: 12,4 MB · Bilder: 38,0 MB": megabytes of 1024 × 1024 bytes (as the Windows
// Explorer counts them), one decimal, German number format.
[[nodiscard]] QString storageUseLine(qint64 bookBytes, qint64 pictureBytes);

// What the files of the picture cache below `folder` take, in bytes; 0 for a missing folder.
[[nodiscard]] qint64 pictureCacheBytes(const QString &folder);
// Deletes every entry of the picture cache below `folder`; pictures on show stay on show
// and are fetched again when next needed. Returns whether every entry went.
bool clearPictureCache(const QString &folder);

// The main menu's state of the space used: created by its page with the app's book cache.
class StorageUse : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(BookCache *books READ books WRITE setBooks NOTIFY changed)
    // The picture cache's folder; by default the app's (app data folder + "/Bilder").
    Q_PROPERTY(QString pictureFolder READ pictureFolder WRITE setPictureFolder NOTIFY changed)
    Q_PROPERTY(QString line READ line NOTIFY changed)
    Q_PROPERTY(bool hasPictures READ hasPictures NOTIFY changed)

public:
    explicit StorageUse(QObject *parent = nullptr);

    [[nodiscard]] BookCache *books() const { return m_books; }
    void setBooks(BookCache *books);
    [[nodiscard]] const QString &pictureFolder() const { return m_pictureFolder; }
    void setPictureFolder(const QString &folder);
    [[nodiscard]] const QString &line() const { return m_line; }
    [[nodiscard]] bool hasPictures() const { return m_pictureBytes > 0; }

    // Measures again (the picture cache grows while pictures load).
    Q_INVOKABLE void update();
    // "Bilder-Cache leeren".
    Q_INVOKABLE void clearPictures();

Q_SIGNALS:
    void changed();

private:
    QPointer<BookCache> m_books;
    QMetaObject::Connection m_booksChanged;
    QString m_pictureFolder;
    QString m_line;
    qint64 m_pictureBytes = 0;
};
