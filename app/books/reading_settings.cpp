/*
 * Keeps the reader's text size and page colours, validates them against the offered steps and
 * pages, and stores them as JSON. The free functions do the lookups and colour arithmetic, while
 * encode and decode translate the settings to and from the file's bytes. Every change in the
 * store, whether a setter's or one loaded from disk, goes through apply, which updates the state,
 * queues a save if asked and then emits signals. Saves form a chain through m_lastSave: each waits
 * for the one before it.
 */
#include "reading_settings.h"

#include "app_data.h"
#include "books_log.h"
#include "diagnostics.h"
#include "text_input.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>

#include <qcorofuture.h>

#include <algorithm>
#include <cmath>

namespace {

const QString sizeKey = QStringLiteral("textgroesse");
const QString pageKey = QStringLiteral("seite");

// All parameters are taken by value because the coroutine outlives the call in apply, which drops
// the returned task. Holding the bytes here also fixes what this save writes, even if the settings
// change again while it waits.
QCoro::Task<> writeAfter(QFuture<void> previous, QString file, QByteArray bytes, QPromise<void> promise)
{
    // Earlier saves never fail (their errors are logged), so this only waits.
    co_await previous;
    try {
        co_await saveAppFile(file, bytes);
    } catch (const std::exception &error) {
        logDiagnostic(lcBooks(), QStringLiteral("Leseeinstellungen nicht gespeichert: "), error);
    }
    // Reached after a logged failure too, so the next save in the chain, which awaits this
    // promise's future, still gets its turn.
    promise.finish();
}

// Undoes the sRGB transfer curve for one channel in the range 0 to 1. Near black the curve is a
// straight line, above that a power function.
double linearChannel(double value)
{
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

} // namespace

int largerTextSize(int percent)
{
    // upper_bound finds the first step strictly above percent: 100 and 105 both give 115. From 175
    // on there is none, and the last step is returned, which is how canEnlarge recognises the end.
    const auto next = std::upper_bound(textSizeSteps.begin(), textSizeSteps.end(), percent);
    return next == textSizeSteps.end() ? textSizeSteps.back() : *next;
}

int smallerTextSize(int percent)
{
    // lower_bound finds the first step not below percent, so the one before it is strictly
    // smaller: 100 gives 90, 105 gives 100, and 200 gives 175. At 80 or less there is nothing
    // before it and 80 is returned.
    const auto first = std::lower_bound(textSizeSteps.begin(), textSizeSteps.end(), percent);
    return first == textSizeSteps.begin() ? textSizeSteps.front() : *(first - 1);
}

bool isTextSizeStep(int percent)
{
    return std::find(textSizeSteps.begin(), textSizeSteps.end(), percent) != textSizeSteps.end();
}

int textPixelSize(int percent)
{
    // Dividing by 100.0 keeps the fraction for lround, which rounds halves away from zero: 115
    // gives 20.7 and so 21, 175 gives 31.5 and so 32.
    return int(std::lround(readerBasePixelSize * percent / 100.0));
}

PageColours pageColours(ReadingPage page)
{
    // The values fill PageColours by position (background, text, link, heading, highlight), so
    // reordering its members would swap colours. Dark leaves the switch and uses the final return,
    // which gives every path a result.
    switch (page) {
    case ReadingPage::light:
        return { QColor(0xFB, 0xFA, 0xF7), QColor(0x1E, 0x23, 0x29), QColor(0x0B, 0x5C, 0xAD), QColor(0x2A, 0x2F, 0x36),
            QColor(0xFF, 0xE2, 0x7A) };
    case ReadingPage::sepia:
        return { QColor(0xF4, 0xEC, 0xD8), QColor(0x3A, 0x2C, 0x1E), QColor(0x7A, 0x3B, 0x12), QColor(0x4A, 0x35, 0x22),
            QColor(0xE8, 0xC6, 0x6A) };
    case ReadingPage::dark:
        break;
    }
    // The app's own dark page, as the reader always drew it.
    return { QColor(0x11, 0x15, 0x1C), QColor(0xE5, 0xEA, 0xF0), QColor(0x83, 0xBB, 0xED), QColor(0xE5, 0xEA, 0xF0),
        QColor(0x4A, 0x3C, 0x0C) };
}

// These words are also the file format: pageNamed must recognise them when the file is read, so
// changing one makes files that hold the old word undecodable.
QString pageName(ReadingPage page)
{
    switch (page) {
    case ReadingPage::light:
        return QStringLiteral("Hell");
    case ReadingPage::sepia:
        return QStringLiteral("Sepia");
    case ReadingPage::dark:
        break;
    }
    return QStringLiteral("Dunkel");
}

std::optional<ReadingPage> pageNamed(const QString &name)
{
    for (const ReadingPage page : readingPages) {
        // The comparison is exact and case-sensitive: "Hell" is found, "hell" is not.
        if (pageName(page) == name)
            return page;
    }
    return std::nullopt;
}

double relativeLuminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    // The weights add up to 1, so white gives 1 and black 0. Alpha is not taken into account.
    return 0.2126 * linearChannel(rgb.redF()) + 0.7152 * linearChannel(rgb.greenF())
        + 0.0722 * linearChannel(rgb.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Putting the lighter colour on top makes the argument order irrelevant. The 0.05 keeps the
    // divisor above zero: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QByteArray ReadingSettings::encode() const
{
    const QJsonObject object { { pageKey, pageName(page) }, { sizeKey, textSize } };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<ReadingSettings> ReadingSettings::decode(const QByteArray &json)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const std::optional<qint64> size = wholeNumber(object.value(sizeKey));
    const QJsonValue name = object.value(pageKey);
    // The clamp comes before the narrowing to int: 4294967396 could otherwise wrap to 100 and pass
    // as a step, but becomes 1000, which is none.
    if (!size || !isTextSizeStep(int(std::clamp<qint64>(*size, 0, 1000))) || !name.isString())
        return std::nullopt;
    const std::optional<ReadingPage> page = pageNamed(name.toString());
    if (!page)
        return std::nullopt;
    return ReadingSettings { int(*size), *page };
}

ReadingSettingsStore::ReadingSettingsStore(QString file, QObject *parent)
    : QObject(parent)
    , m_file(std::move(file))
    , m_lastSave(QtFuture::makeReadyFuture())
{ }

QString ReadingSettingsStore::fileIn(const QString &appDataFolder)
{
    return appDataFolder + QStringLiteral("/Einstellungen/Lesen.json");
}

int ReadingSettingsStore::pageIndex() const
{
    // The search always hits, since readingPages lists each enumerator, so the index is 0 to 2.
    return int(std::find(readingPages.begin(), readingPages.end(), page()) - readingPages.begin());
}

void ReadingSettingsStore::setPageIndex(int index)
{
    if (index >= 0 && index < int(readingPages.size()))
        setPage(readingPages[std::size_t(index)]);
}

void ReadingSettingsStore::setPage(ReadingPage page)
{
    ReadingSettings next = m_settings;
    next.page = page;
    apply(next, true);
}

QStringList ReadingSettingsStore::pageNames()
{
    QStringList names;
    for (const ReadingPage page : readingPages)
        names.append(pageName(page));
    return names;
}

QList<int> ReadingSettingsStore::sizeSteps()
{
    return QList<int>(textSizeSteps.begin(), textSizeSteps.end());
}

void ReadingSettingsStore::setTextSize(int percent)
{
    // A size between steps must not get into the settings: decode would refuse the saved file, and
    // the page choice would be lost with it.
    if (!isTextSizeStep(percent))
        return;
    ReadingSettings next = m_settings;
    next.textSize = percent;
    apply(next, true);
}

void ReadingSettingsStore::enlarge()
{
    setTextSize(largerTextSize(textSize()));
}

void ReadingSettingsStore::shrink()
{
    setTextSize(smallerTextSize(textSize()));
}

void ReadingSettingsStore::resetTextSize()
{
    setTextSize(defaultTextSize);
}

QCoro::Task<> ReadingSettingsStore::load()
{
    std::optional<ReadingSettings> found;
    try {
        // Never chosen yet: no file, perhaps no folder either, and nothing to say about it.
        if (!QFileInfo::exists(m_file))
            co_return;
        const QByteArray bytes = readWholeFile(m_file, QStringLiteral("Leseeinstellungen nicht lesbar"));
        found = ReadingSettings::decode(bytes);
        if (!found) {
            logDiagnostic(lcBooks(), QStringLiteral("Leseeinstellungen nicht lesbar: "),
                QStringLiteral("%1 ist keine gültige Einstellungsdatei").arg(m_file));
        }
    } catch (const std::exception &error) {
        logDiagnostic(lcBooks(), QStringLiteral("Leseeinstellungen nicht lesbar: "), error);
    }
    // A choice already made in this run wins over the file. Passing false avoids writing back what
    // was just read and leaves m_changed for real choices.
    if (found && !m_changed)
        apply(*found, false);
    co_return;
}

void ReadingSettingsStore::apply(const ReadingSettings &settings, bool save)
{
    // Choosing the current value again causes neither a write nor a signal.
    if (settings == m_settings)
        return;
    const ReadingSettings before = m_settings;
    m_settings = settings;
    if (save)
        m_changed = true;
    if (save && !m_file.isEmpty()) {
        QPromise<void> promise;
        promise.start();
        // The future has to be taken before the promise is moved into writeAfter. m_lastSave is
        // replaced only after the call, because the new write must wait for its predecessor and
        // not for itself.
        QFuture<void> write = promise.future();
        writeAfter(m_lastSave, m_file, m_settings.encode(), std::move(promise));
        m_lastSave = write;
    }
    // Signals come last, so that handlers already read the new settings, and only for the part
    // that differs.
    if (before.textSize != settings.textSize)
        Q_EMIT textSizeChanged();
    if (before.page != settings.page)
        Q_EMIT pageChanged();
}
