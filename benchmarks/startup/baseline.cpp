// The fair peer of the app's first frame: a bare Qt Quick Controls Material window, dark,
// the size of the app's window, with a header bar, a navigation row and a scrolling list of
// 300 rows headed by a heading, a button, a text, two link tiles and four section tiles with
// the app's own pictures at the size the app shows them.

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>

namespace {

const char peer[] = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

Control {
    id: page
    // The folder of the bundle's asset pictures, as a file URL ending in "/".
    property string pictures
    Material.theme: Material.Dark
    Material.accent: "#83BBED"
    font.capitalization: Font.MixedCase
    background: Rectangle { color: "#11151C" }
    contentItem: ColumnLayout {
        spacing: 0
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 70
            color: "#131923"
            Column {
                x: 24; y: 17; spacing: 3
                Label { text: "QUILLFEN"; font.pixelSize: 21; font.weight: Font.ExtraBold }
                Label { text: "Version 1.0.3 · Release 20.12.2026"; font.pixelSize: 13; color: "#B7C1CE" }
            }
        }
        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 4
            Repeater {
                model: ["Hauptmenü", "Musik", "Audiothek", "Literatur", "Jugend-Geschichten"]
                Button { flat: true; text: modelData }
            }
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
            header: Column {
                x: 60; width: 1160; topPadding: 34; spacing: 12
                Label { text: "Mediathek"; font.pixelSize: 38; font.bold: true }
                Button { text: "Inhalte aktualisieren" }
                Label { width: parent.width; wrapMode: Text.Wrap; color: "#B7C1CE"; font.pixelSize: 15
                        text: "Beim ersten Öffnen lädt die App das E-Book auf diesen PC. Danach kannst du es auch offline lesen." }
                Row {
                    spacing: 24
                    Column {
                        spacing: 12
                        Repeater {
                            model: ["youtube.webp", "instagram.webp"]
                            Button {
                                width: 188; height: 150; text: "Kanal"
                                Image {
                                    width: 188; height: 109
                                    sourceSize: Qt.size(188, 109)
                                    fillMode: Image.PreserveAspectCrop
                                    source: page.pictures + "social/" + modelData
                                }
                            }
                        }
                    }
                    Grid {
                        columns: 2; spacing: 16
                        Repeater {
                            model: ["musik.webp", "audiothek.webp", "literatur.webp", "jugend-geschichten.webp"]
                            Button {
                                width: 466; height: 232; text: "Abschnitt " + index
                                Image {
                                    width: 464; height: 175
                                    sourceSize: Qt.size(464, 175)
                                    fillMode: Image.PreserveAspectCrop
                                    source: page.pictures + "menu/" + modelData
                                }
                            }
                        }
                    }
                }
            }
            model: 300
            delegate: ItemDelegate { x: 60; width: 1160; text: "Eintrag " + index }
        }
    }
}
)";

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded; a later
    // call has no effect on it.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // Declared before the component and the window, so it is destroyed after both.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The URL names the embedded text in error messages and serves as its base for relative
    // addresses; the QML itself comes from the string.
    component.setData(peer, QUrl(QStringLiteral("qrc:/peer.qml")));
    QQuickWindow window;
    // The list's header and rows are 1160 wide and start at x 60, which leaves 60 on the right as
    // well. Inside the header, 188 for the link tiles, a gap of 24, two section tiles of 466 and
    // their gap of 16 add up to the same 1160.
    window.resize(1280, 720);
    // Initial properties are set before creation completes, so the image sources see the folder
    // from the start. PICTURES_FOLDER must be a string literal, as QStringLiteral requires.
    auto *root = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
        { { QStringLiteral("pictures"), QUrl::fromLocalFile(QStringLiteral(PICTURES_FOLDER)).toString() } }));
    // Null if the QML fails to compile or its root is not a QQuickItem; the exit code then tells
    // the caller that no window appeared.
    if (!root)
        return 1;
    // An item is drawn only as part of a window's item tree, so creating it is not enough.
    root->setParentItem(window.contentItem());
    // Sized before the window is shown, so the first frame is already laid out at 1280 by 720.
    root->setSize(window.size());
    window.show();
    return QGuiApplication::exec();
}
