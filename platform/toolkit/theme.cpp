/*
 * Picks the interface font once, when the theme is constructed, and builds translucent variants of
 * the fixed colours.
 */
#include "theme.h"

#include <QFontDatabase>

QString defaultFontFamily(const QStringList &installedFamilies, const QString &systemFamily)
{
    // Case is ignored in the search, but the constant's own spelling is returned.
    return installedFamilies.contains(preferredFontFamily, Qt::CaseInsensitive) ? preferredFontFamily : systemFamily;
}

Theme::Theme(QObject *parent)
    : QObject(parent)
    , m_fontFamily(
          defaultFontFamily(QFontDatabase::families(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()))
{ }

QColor Theme::withAlpha(QRgb colour, int alpha)
{
    QColor result = QColor::fromRgba(colour);
    // Replaces the colour's own alpha rather than scaling it.
    result.setAlpha(alpha);
    return result;
}
