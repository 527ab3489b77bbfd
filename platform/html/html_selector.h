#pragma once

// The CSS selectors the app uses: type selectors, ".class", "[attribute]", compounds of
// them ("a[href]"), lists ("audio, a[href]") and the descendant combinator ("svg image").

#include <QByteArray>
#include <QList>
#include <QStringView>

namespace html {

class Element;

class Selector
{
public:
    // Throws std::invalid_argument for text outside the supported subset.
    explicit Selector(QStringView text);

    [[nodiscard]] bool matches(const Element &element) const;

private:
    struct Compound
    {
        QByteArray type; // as written; empty when the compound names no type
        QByteArray lowerType; // for HTML elements, whose names the parser lower-cases
        QList<QByteArray> classes;
        QList<QByteArray> attributes;
        QList<QByteArray> lowerAttributes;
    };
    // Compounds from left to right, each a descendant of the one before.
    using Complex = QList<Compound>;

    [[nodiscard]] static bool matches(const Element &element, const Compound &compound);
    [[nodiscard]] static bool matches(const Element &element, const Complex &complex);

    QList<Complex> m_list;
};

} // namespace html
