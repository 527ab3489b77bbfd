#pragma once

// An EPUB publication opened from the bytes of its ZIP file: every archive file by lower-cased
// path, the package document's version, metadata, manifest, spine and guide, and the NCX table
// of contents. Built and read on one thread.

#include "epub_zip.h"
#include "xitem.h"
#include "xnav.h"

#include <QByteArray>
#include <QDomDocument>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

// One file of the archive.
class Bfile
{
public:
    // Without a given type, the type comes from the lower-cased extension of the entry's name,
    // else "application/octet-stream".
    explicit Bfile(std::shared_ptr<const ArchiveFile> file, std::optional<QString> mimeType = std::nullopt);
    virtual ~Bfile() = default;
    Bfile(const Bfile &) = default;
    Bfile &operator=(const Bfile &) = default;

    // Every archive entry under its lower-cased name; of names that differ only in case the
    // later entry stays.
    [[nodiscard]] static QMap<QString, std::shared_ptr<const Bfile>> from(const Archive &archive);

    [[nodiscard]] const ArchiveFile &file() const { return *m_file; }
    [[nodiscard]] const std::shared_ptr<const ArchiveFile> &entry() const { return m_file; }
    [[nodiscard]] const QString &mimeType() const { return m_mimeType; }
    [[nodiscard]] QDomDocument asXdoc() const;

private:
    std::shared_ptr<const ArchiveFile> m_file;
    QString m_mimeType;
};

// A file that the manifest declares.
class Mfile : public Bfile
{
public:
    using Bfile::Bfile;
};

using BookFiles = QMap<QString, std::shared_ptr<const Bfile>>;

// One itemref of the spine.
struct Spine
{
    QString idref;
    QString linear;
    std::shared_ptr<const Mfile> file;
};

class Version
{
public:
    enum Value { epub1, epub2, epub3 };

    constexpr Version(Value value)
        : m_value(value)
    { }

    // Raises Berror unless the text begins with "1.", "2." or "3.".
    [[nodiscard]] static Version from(const QString &text);
    // "Version.epub3"
    [[nodiscard]] QString toString() const;
    constexpr operator Value() const { return m_value; }

private:
    Value m_value;
};

class Book
{
public:
    // Raises Berror for a malformed publication and ZipError, TextDecodingError or XmlError for
    // what the layers below refuse.
    [[nodiscard]] static Book from(const QByteArray &bytes, qint64 maxInflatedBytes = defaultMaxInflatedBytes);
    explicit Book(Archive archive);

    // The package document's path as container.xml gives it, or the empty text.
    [[nodiscard]] static QString getRootFile(const BookFiles &files);
    void readPackage(const Bfile &packageFile);
    void readToc(const Mfile &tocFile);

    [[nodiscard]] const QString &origin() const { return m_origin; }
    [[nodiscard]] const Archive &archive() const { return m_archive; }
    [[nodiscard]] const QString &rootFilename() const { return m_rootFilename; }
    [[nodiscard]] Version version() const { return m_version; }
    [[nodiscard]] const BookFiles &files() const { return m_files; }
    [[nodiscard]] const QMap<QString, std::shared_ptr<const Mfile>> &manifest() const { return m_manifest; }
    [[nodiscard]] const QList<Xitem> &meta() const { return m_meta; }
    [[nodiscard]] const QList<Spine> &spine() const { return m_spine; }
    [[nodiscard]] const QString &tocId() const { return m_tocId; }
    [[nodiscard]] const QList<Xitem> &guide() const { return m_guide; }
    [[nodiscard]] const QList<Xnav> &toc() const { return m_toc; }

    [[nodiscard]] QString rootFolder() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString author() const;
    [[nodiscard]] std::optional<QString> language() const;
    [[nodiscard]] QString toString() const;

private:
    QString m_origin;
    Archive m_archive;
    QString m_rootFilename;
    Version m_version = Version::epub1;
    BookFiles m_files;
    QMap<QString, std::shared_ptr<const Mfile>> m_manifest;
    QList<Xitem> m_meta;
    QList<Spine> m_spine;
    QString m_tocId = QStringLiteral("toc.ncx");
    QList<Xitem> m_guide;
    QList<Xnav> m_toc;
};
