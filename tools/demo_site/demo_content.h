#pragma once

// The demo catalog of the label: categories, posts, featured pictures, books, audio files and
// the release manifest, all addressed below one origin ("https://localhost:<port>").

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

struct DemoFile
{
    QByteArray bytes;
    QByteArray contentType;
};

struct DemoPost
{
    QJsonObject post; // the post object as WordPress keeps it, "_embedded" left out
    QJsonObject media; // its featured picture's attachment object; empty when it has none
};

struct DemoContent
{
    QJsonArray categories;
    QList<DemoPost> posts; // in the order they were written, not by date
    QMap<QByteArray, DemoFile> files; // by path, e.g. "/wp-content/uploads/2026/11/x.mp3"
};

// Builds the site's content. `audioFolder` holds the MP3 files that make_demo_audio.sh made;
// `newerVersion` is the release that the manifest announces. Throws std::runtime_error when
// a file is missing.
[[nodiscard]] DemoContent buildDemoContent(
    const QString &origin, const QString &audioFolder, const QString &newerVersion);
