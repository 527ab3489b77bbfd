// The fair peer of the app's first frame: a bare Qt Quick Controls Material window, dark,
// with a header bar, a navigation row and a scrolling page with a heading, a button, a text
// and four tiles, the size of the app's window.

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>

namespace {

// The header and the navigation row take their own heights and the scrolling page gets the rest.
// The widths fit the 1280 pixel window: 1160 leaves 60 on each side, and two tiles of 560 with a
// gap of 16 need 1136. Mixed case switches off the capitals that the Material style gives its
// buttons.
const char peer[] = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

Control {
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
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            Column {
                x: 60; y: 34; width: 1160; spacing: 12
                Label { text: "Mediathek"; font.pixelSize: 38; font.bold: true }
                Button { text: "Inhalte aktualisieren" }
                Label { width: parent.width; wrapMode: Text.Wrap; color: "#B7C1CE"; font.pixelSize: 15
                        text: "Beim ersten Öffnen lädt die App das E-Book auf diesen PC. Danach kannst du es auch offline lesen." }
                Grid {
                    columns: 2; spacing: 16
                    Repeater {
                        model: 4
                        Button { width: 560; height: 132; text: "Abschnitt " + modelData }
                    }
                }
            }
        }
    }
}
)";

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The style has to be set before any QML that imports Qt Quick Controls is loaded; later calls
    // have no effect.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(peer, QUrl(QStringLiteral("qrc:/peer.qml")));
    QQuickWindow window;
    window.resize(1280, 720);
    // Null when the QML has errors or its root is no item; the program then ends with 1 before it
    // shows a window.
    auto *root = qobject_cast<QQuickItem *>(component.create());
    if (!root)
        return 1;
    // An item is drawn only once it has a visual parent in a window. The size is copied once and
    // does not follow later changes of the window.
    root->setParentItem(window.contentItem());
    root->setSize(window.size());
    window.show();
    // Keeps running after the first frame; bench_startup.cpp kills each program it measures as
    // soon as it has seen the frame or given up.
    return QGuiApplication::exec();
}
