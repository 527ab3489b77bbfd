#pragma once

// A large illustrated book built from a fixed seed: 60 chapters of about 3 MB of XHTML in all,
// and about 5 MB of JPEG and PNG pictures that the chapters show.

#include <QByteArray>
#include <QStringList>

struct LargeBook
{
    QByteArray epub;
    QStringList spinePaths; // archive paths of the chapter documents, in reading order
    qint64 xhtmlBytes = 0;
    qint64 pictureBytes = 0;
};

[[nodiscard]] LargeBook buildLargeBook();
