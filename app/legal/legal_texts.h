#pragma once

// The legal documents for the views (QML singleton Legal): the documents in menu order as
// numbers that QML hands back unchanged, their titles and sections, and the fixed texts of
// the legal menu, the footer and the credits line.

#include "legal_documents.h"

#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

class LegalTexts : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Legal)
    QML_SINGLETON
    Q_PROPERTY(QVariantList documents READ documents CONSTANT)
    Q_PROPERTY(QString copyright READ copyright CONSTANT)
    Q_PROPERTY(QString footerText READ footer CONSTANT)
    Q_PROPERTY(QString menuToolTip READ menuToolTip CONSTANT)
    Q_PROPERTY(QString applicationName READ applicationName CONSTANT)

public:
    explicit LegalTexts(QObject *parent = nullptr);

    // The four documents in menu order.
    [[nodiscard]] static QVariantList documents();
    [[nodiscard]] static QString copyright() { return copyrightNotice(); }
    [[nodiscard]] static QString footer() { return footerText(); }
    // "Rechtliches".
    [[nodiscard]] static QString menuToolTip();
    // The name on the licence page: "QUILLFEN".
    [[nodiscard]] static QString applicationName();

    // The document's title; empty for a number that is no document.
    Q_INVOKABLE static QString title(int document);
    // Its sections as {heading, body} in reading order; empty for the licences and for a
    // number that is no document.
    Q_INVOKABLE static QVariantList sections(int document);
    // A section's body as rich text for the page: escaped, its line breaks kept, lines 1.55
    // times the font's height apart.
    Q_INVOKABLE static QString bodyMarkup(const QString &body);
    // Whether the document is the licence page rather than a page of sections.
    Q_INVOKABLE static bool isLicences(int document);
};
