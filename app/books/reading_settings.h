#pragma once

// How the reader draws a book: the text size, in steps of the reader's 18 px, and the page's
// colours (dark, light or sepia, for the reading area only). Kept app-wide in one small JSON
// file below the app data folder, so that every book opens in the reader's own choice.

#include <QColor>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcorotask.h>

#include <array>
#include <optional>

// The text sizes offered, in per cent of the reader's 18 px.
inline constexpr std::array<int, 7> textSizeSteps { 80, 90, 100, 115, 130, 150, 175 };
inline constexpr int defaultTextSize = 100;
inline constexpr int readerBasePixelSize = 18;

// Ctrl+Plus: the next larger step; the largest stays. A size between steps goes to the next
// larger step.
[[nodiscard]] int largerTextSize(int percent);
// Ctrl+Minus: the next smaller step; the smallest stays.
[[nodiscard]] int smallerTextSize(int percent);
[[nodiscard]] bool isTextSizeStep(int percent);
// The body text's pixel size at a text size, rounded to whole pixels.
[[nodiscard]] int textPixelSize(int percent);

enum class ReadingPage { dark, light, sepia };

struct PageColours
{
    QColor background;
    QColor text;
    QColor link;
    QColor heading;
    // A found word's background; the text stays readable on it.
    QColor highlight;
};

// All pages in the order the settings show them.
inline constexpr std::array<ReadingPage, 3> readingPages { ReadingPage::dark, ReadingPage::light, ReadingPage::sepia };
[[nodiscard]] PageColours pageColours(ReadingPage page);
// "Dunkel", "Hell", "Sepia": the names shown, and written to the settings file.
[[nodiscard]] QString pageName(ReadingPage page);
[[nodiscard]] std::optional<ReadingPage> pageNamed(const QString &name);

// WCAG 2 relative luminance of an opaque sRGB colour, 0 (black) to 1 (white).
[[nodiscard]] double relativeLuminance(const QColor &colour);
// WCAG 2 contrast ratio of two opaque colours, 1 to 21, the same in either order.
[[nodiscard]] double contrastRatio(const QColor &a, const QColor &b);
inline constexpr double bodyTextContrast = 7.0;
inline constexpr double linkAndHeadingContrast = 4.5;

struct ReadingSettings
{
    int textSize = defaultTextSize;
    ReadingPage page = ReadingPage::dark;

    bool operator==(const ReadingSettings &) const = default;

    // {"seite":"Hell","textgroesse":130} without white space.
    [[nodiscard]] QByteArray encode() const;
    // The settings a file's content holds, or none when it is not JSON of that shape or names
    // a size or page that is not offered.
    [[nodiscard]] static std::optional<ReadingSettings> decode(const QByteArray &json);
};

// The app-wide reading settings, read once from their file and saved after every change.
// Saves run one after another in the order of the changes, so the file ends with the last.
// A missing file means the defaults; a broken one the defaults and one diagnostic line; a
// failed save keeps the change for this run and writes one diagnostic line.
class ReadingSettingsStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int textSize READ textSize NOTIFY textSizeChanged)
    Q_PROPERTY(int pixelSize READ pixelSize NOTIFY textSizeChanged)
    Q_PROPERTY(bool canEnlarge READ canEnlarge NOTIFY textSizeChanged)
    Q_PROPERTY(bool canShrink READ canShrink NOTIFY textSizeChanged)
    Q_PROPERTY(int pageIndex READ pageIndex WRITE setPageIndex NOTIFY pageChanged)
    Q_PROPERTY(QColor background READ background NOTIFY pageChanged)
    Q_PROPERTY(QColor textColour READ textColour NOTIFY pageChanged)
    Q_PROPERTY(QColor linkColour READ linkColour NOTIFY pageChanged)
    Q_PROPERTY(QColor headingColour READ headingColour NOTIFY pageChanged)
    Q_PROPERTY(QColor highlightColour READ highlightColour NOTIFY pageChanged)
    Q_PROPERTY(QStringList pageNames READ pageNames CONSTANT)
    Q_PROPERTY(QList<int> sizeSteps READ sizeSteps CONSTANT)

public:
    // The store of this file; touches it only in load() and the saves. Without a file the
    // changes hold for this run only.
    explicit ReadingSettingsStore(QString file, QObject *parent = nullptr);

    // The app's file: app data folder + "/Einstellungen/Lesen.json".
    [[nodiscard]] static QString fileIn(const QString &appDataFolder);

    [[nodiscard]] const QString &file() const { return m_file; }
    [[nodiscard]] const ReadingSettings &settings() const { return m_settings; }
    [[nodiscard]] int textSize() const { return m_settings.textSize; }
    [[nodiscard]] int pixelSize() const { return textPixelSize(m_settings.textSize); }
    [[nodiscard]] bool canEnlarge() const { return largerTextSize(textSize()) != textSize(); }
    [[nodiscard]] bool canShrink() const { return smallerTextSize(textSize()) != textSize(); }
    [[nodiscard]] ReadingPage page() const { return m_settings.page; }
    [[nodiscard]] int pageIndex() const;
    void setPageIndex(int index);
    void setPage(ReadingPage page);
    [[nodiscard]] QColor background() const { return pageColours(page()).background; }
    [[nodiscard]] QColor textColour() const { return pageColours(page()).text; }
    [[nodiscard]] QColor linkColour() const { return pageColours(page()).link; }
    [[nodiscard]] QColor headingColour() const { return pageColours(page()).heading; }
    [[nodiscard]] QColor highlightColour() const { return pageColours(page()).highlight; }
    [[nodiscard]] static QStringList pageNames();
    [[nodiscard]] static QList<int> sizeSteps();

    Q_INVOKABLE void setTextSize(int percent);
    // Ctrl+Plus, Ctrl+Minus, Ctrl+0.
    Q_INVOKABLE void enlarge();
    Q_INVOKABLE void shrink();
    Q_INVOKABLE void resetTextSize();

    // Reads the file once. A change made while it reads wins over what it finds.
    QCoro::Task<> load();
    // The completion of the latest save (ready when none was asked for); it never fails.
    [[nodiscard]] QFuture<void> lastSave() const { return m_lastSave; }

Q_SIGNALS:
    void textSizeChanged();
    void pageChanged();

private:
    void apply(const ReadingSettings &settings, bool save);

    QString m_file;
    ReadingSettings m_settings;
    QFuture<void> m_lastSave;
    bool m_changed = false;
};
