pragma Singleton
import QtQuick
import Quillfen.Legal

// Opens a legal document from the current screen: the licences as the toolkit's licence page,
// every other document as a LegalPage, pushed onto `navigator` (the screen's page stack).
QtObject {
    function openLegalDocument(navigator, document) {
        if (!navigator)
            return null
        if (Legal.isLicences(document))
            return navigator.push("qrc:/Quillfen/Toolkit/LicencePage.qml", {
                applicationName: Legal.applicationName,
                applicationLegalese: Legal.copyright
            })
        return navigator.push("qrc:/Quillfen/Legal/LegalPage.qml", { document: document })
    }
}
