/*
 * Holds the palette as compile-time constants and exposes it to QML through read-only properties.
 * The colour getters are static and convert a constant on each call, so C++ can use them without a
 * Theme object. The body font is the exception: it depends on the installed fonts, so the
 * constructor works it out and the instance stores it. Nothing changes after construction, which
 * is what lets the properties be CONSTANT.
 */
#pragma once

// The look every view draws with: Qt Quick Controls Material, dark, in the app's colours and
// fonts. QML reads it as the singleton Theme; C++ reads the same values from themeColours.

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

namespace themeColours {

// The values are 0xAARRGGBB, the layout of QRgb; the leading FF makes each of these colours
// opaque.
inline constexpr QRgb pageBackground = 0xFF11151C;
inline constexpr QRgb primary = 0xFF83BBED;
inline constexpr QRgb onPrimary = 0xFF11151C;
inline constexpr QRgb secondary = 0xFFD78678;
inline constexpr QRgb onSecondary = 0xFF000000;
inline constexpr QRgb error = 0xFFCF6679;
inline constexpr QRgb onError = 0xFF000000;
inline constexpr QRgb surface = 0xFF1B2330;
inline constexpr QRgb onSurface = 0xFFE5EAF0;
inline constexpr QRgb outline = 0xFF364253;
inline constexpr QRgb mutedText = 0xFFB7C1CE;
inline constexpr QRgb headerBackground = 0xFF131923;
// Background of a selected navigation entry, and the fill of the brand badge.
inline constexpr QRgb selectedBackground = 0xFF222C3A;
// Focus and hover overlays: the primary colour at these alphas (of 255).
inline constexpr int focusAlpha = 40;
inline constexpr int hoverAlpha = 22;

} // namespace themeColours

// Inline, so all files that include this header share one object. Unlike the colours it is built
// at run time, so static initialisers in other files should not rely on it.
inline const QString headingFontFamily = QStringLiteral("Bricolage Grotesque");
inline const QString preferredFontFamily = QStringLiteral("Segoe UI");

// "Segoe UI" where it is installed, otherwise the system's own sans-serif family.
[[nodiscard]] QString defaultFontFamily(const QStringList &installedFamilies, const QString &systemFamily);

// A CONSTANT property has no change signal, and QML bindings do not re-evaluate for it. Making a
// value here changeable at run time would need a NOTIFY signal, or views would keep the old one.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor pageBackground READ pageBackground CONSTANT)
    Q_PROPERTY(QColor primary READ primary CONSTANT)
    Q_PROPERTY(QColor onPrimary READ onPrimary CONSTANT)
    Q_PROPERTY(QColor secondary READ secondary CONSTANT)
    Q_PROPERTY(QColor onSecondary READ onSecondary CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QColor onError READ onError CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor onSurface READ onSurface CONSTANT)
    Q_PROPERTY(QColor outline READ outline CONSTANT)
    Q_PROPERTY(QColor focus READ focus CONSTANT)
    Q_PROPERTY(QColor hover READ hover CONSTANT)
    Q_PROPERTY(QColor mutedText READ mutedText CONSTANT)
    Q_PROPERTY(QColor headerBackground READ headerBackground CONSTANT)
    Q_PROPERTY(QColor selectedBackground READ selectedBackground CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString headingFontFamily READ headingFamily CONSTANT)

public:
    // Queries the font database, so a QGuiApplication must exist before a Theme is created.
    explicit Theme(QObject *parent = nullptr);

    // fromRgba keeps the alpha byte, whereas the QColor constructor taking a QRgb ignores it. A
    // constant with a lower alpha would therefore come through translucent.
    [[nodiscard]] static QColor pageBackground() { return QColor::fromRgba(themeColours::pageBackground); }
    [[nodiscard]] static QColor primary() { return QColor::fromRgba(themeColours::primary); }
    [[nodiscard]] static QColor onPrimary() { return QColor::fromRgba(themeColours::onPrimary); }
    [[nodiscard]] static QColor secondary() { return QColor::fromRgba(themeColours::secondary); }
    [[nodiscard]] static QColor onSecondary() { return QColor::fromRgba(themeColours::onSecondary); }
    [[nodiscard]] static QColor error() { return QColor::fromRgba(themeColours::error); }
    [[nodiscard]] static QColor onError() { return QColor::fromRgba(themeColours::onError); }
    [[nodiscard]] static QColor surface() { return QColor::fromRgba(themeColours::surface); }
    [[nodiscard]] static QColor onSurface() { return QColor::fromRgba(themeColours::onSurface); }
    [[nodiscard]] static QColor outline() { return QColor::fromRgba(themeColours::outline); }
    // An overlay to paint over other colours: 40 of 255 is about 16 percent opacity, and the hover
    // alpha of 22 about 9 percent. Both follow the primary colour if it changes.
    [[nodiscard]] static QColor focus() { return withAlpha(themeColours::primary, themeColours::focusAlpha); }
    [[nodiscard]] static QColor hover() { return withAlpha(themeColours::primary, themeColours::hoverAlpha); }
    [[nodiscard]] static QColor mutedText() { return QColor::fromRgba(themeColours::mutedText); }
    [[nodiscard]] static QColor headerBackground() { return QColor::fromRgba(themeColours::headerBackground); }
    [[nodiscard]] static QColor selectedBackground() { return QColor::fromRgba(themeColours::selectedBackground); }
    [[nodiscard]] const QString &fontFamily() const { return m_fontFamily; }
    // Returned without a check that the family is installed, unlike the body font. A getter named
    // like the constant would hide it inside this class.
    [[nodiscard]] static QString headingFamily() { return headingFontFamily; }

    // `alpha` runs from 0, fully transparent, to 255, opaque; the alpha byte in `colour` is
    // discarded.
    [[nodiscard]] static QColor withAlpha(QRgb colour, int alpha);

private:
    QString m_fontFamily;
};
