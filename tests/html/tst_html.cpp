/*
 * Runs an HTML parser, its node tree, its selectors and its serialiser against small pieces of
 * markup, using Qt Test. Markup goes through parseFragment or parseDocument into a Document, and
 * the checks read the tree back as markup, as text or as selector matches. Many tests come in
 * pairs: a function ending in _data fills a table, and the slot of the same name runs once per
 * row. Later tests pass ParseLimits to see large or awkward input refused, and then read
 * exceedsLimits, isComplete and problem. The test class has no fields, so the tests share no state
 * and can run alone or in another order.
 */
#include "html_document.h"

#include <QTest>
#include <QThread>

#include <stdexcept>

using namespace Qt::StringLiterals;
using html::Attribute;
using html::AttributeNamespace;
using html::Element;
using html::Namespace;
using html::Node;

namespace {

// Builds the large inputs of the limit tests. The final length is reserved first, so the appends
// don't reallocate. The product is computed as qsizetype because piece.size() has that type. A
// count of zero gives an empty string.
QString repeated(const QString &piece, int count)
{
    QString text;
    text.reserve(piece.size() * count);
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// The "id" of each element, or its local name where it has none.
QStringList names(const QList<Element *> &elements)
{
    QStringList list;
    // The input order is kept, so a comparison with an expected list checks order as well as
    // membership. Just a missing id falls back to the local name; an id that is present but empty
    // would add an empty string.
    for (const Element *element : elements)
        list.append(element->attribute(u"id").value_or(element->localName()));
    return list;
}

} // namespace

// Qt Test finds the tests through the meta-object, so a new test must be a private slot without
// arguments. A failing QCOMPARE or QVERIFY returns from the function it stands in, which is why a
// null check placed first protects the dereferences after it.
class TestHtml : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fragmentParsesInDivContext_data()
    {
        // Columns must exist before the first row is added, and QFETCH looks them up by exactly
        // this name and type. A row streams its values in column order. Plain string literals are
        // stored as QString, read as UTF-8.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("serialised");

        QTest::addRow("plain text") << "just text"
                                    << "just text";
        QTest::addRow("empty") << ""
                               << "";
        QTest::addRow("top-level nodes in order") << "a<b>c</b><!--d-->e"
                                                  << "a<b>c</b><!--d-->e";
        QTest::addRow("implied end of paragraph") << "<p>a<p>b"
                                                  << "<p>a</p><p>b</p>";
        // The context div is not itself an open element, so </div> finds nothing to close. The
        // paragraph stays open and "b" joins "a" in it.
        QTest::addRow("stray end tag of the context is ignored") << "<p>a</div>b"
                                                                 << "<p>ab</p>";
        // By the HTML standard an end tag </p> without an open paragraph creates an empty one,
        // unlike other stray end tags, which are ignored.
        QTest::addRow("stray end tag of a paragraph") << "</p>x"
                                                      << "<p></p>x";
        QTest::addRow("table cell outside a table is dropped") << "<td>x</td>"
                                                               << "x";
        QTest::addRow("html and body tags are dropped") << "<html><body class=c>x</body></html>"
                                                        << "x";
        QTest::addRow("title stays where it is") << "<title>a&amp;b</title>"
                                                 << "<title>a&amp;b</title>";
        // The references are decoded while parsing, &nbsp even without its semicolon. On output
        // "<" and the no-break space are escaped again, while "A" and "ä" are written as plain
        // characters.
        QTest::addRow("character references decoded") << "&lt;&#x41;&auml;&nbsp"
                                                      << "&lt;Aä&nbsp;";
        // </b> also closes the inner <i>, but <i> remains on the parser's list of active
        // formatting, so it is opened a second time for "3".
        QTest::addRow("formatting reopened after misnesting") << "<b>1<i>2</b>3</i>"
                                                              << "<b>1<i>2</i></b><i>3</i>";
        // Input that ends inside a tag yields no element, and the unfinished "<b" does not come
        // back as text either.
        QTest::addRow("unclosed tag at the end") << "a<b"
                                                 << "a";
        QTest::addRow("line ends normalised") << "a\r\nb\rc"
                                              << "a\nb\nc";
    }

    void fragmentParsesInDivContext()
    {
        QFETCH(QString, source);
        QFETCH(QString, serialised);
        const html::Document fragment = html::parseFragment(source);
        // The root is a document node, not an element, and its outerHtml is that of its children
        // without a wrapper. The context div therefore doesn't show up in the result.
        QCOMPARE(fragment.root()->kind(), Node::Kind::document);
        QCOMPARE(fragment.root()->outerHtml(), serialised);
        // A fragment has no body element, so code that handles both kinds of document must expect
        // null here.
        QCOMPARE(fragment.body(), nullptr);
    }

    // parseDocument supplies html, head and body when the source leaves them out, even for an
    // empty source. This is the difference from parseFragment, which returns just the nodes that
    // were written.
    void documentAlwaysHasHeadAndBody_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("serialised");

        QTest::addRow("empty") << ""
                               << "<html><head></head><body></body></html>";
        QTest::addRow("paragraph only") << "<p>x"
                                        << "<html><head></head><body><p>x</p></body></html>";
        QTest::addRow("title goes to head") << "<title>t</title><h1>h</h1>"
                                            << "<html><head><title>t</title></head><body><h1>h</h1></body></html>";
        // HTML has no XML declaration, so the parser turns it into a comment that starts with
        // "?xml". The doctype does not appear in the serialised output, xmlns is kept as an
        // ordinary attribute, and the slash of the link tag is lost because link is a void
        // element.
        QTest::addRow("xhtml chapter")
            << "<?xml version=\"1.0\"?><!DOCTYPE html><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
               "<link rel=\"stylesheet\" href=\"s.css\"/></head><body><p>a</p></body></html>"
            << "<!--?xml version=\"1.0\"?--><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
               "<link rel=\"stylesheet\" href=\"s.css\"></head><body><p>a</p></body></html>";
    }

    void documentAlwaysHasHeadAndBody()
    {
        QFETCH(QString, source);
        QFETCH(QString, serialised);
        const html::Document document = html::parseDocument(source);
        QCOMPARE(document.root()->outerHtml(), serialised);
        // The null checks come before the calls through these pointers, so a missing element fails
        // the test instead of crashing it.
        QVERIFY(document.documentElement() != nullptr);
        QCOMPARE(document.documentElement()->localName(), u"html");
        QVERIFY(document.body() != nullptr);
        QCOMPARE(document.body()->parentElement(), document.documentElement());
    }

    // A frameset takes the place of the body. Here body() is null in that case, while the DOM's
    // document.body would return the frameset, so a parsed whole document is no guarantee of a
    // body.
    void framesetDocumentHasNoBody()
    {
        const html::Document document = html::parseDocument(u"<frameset><frame src=a></frameset>"_s);
        QCOMPARE(document.body(), nullptr);
        QCOMPARE(document.documentElement()->outerHtml(),
            u"<html><head></head><frameset><frame src=\"a\"></frameset></html>");
    }

    void serialisesByTheHtmlRules_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("serialised");

        QTest::addRow("void elements have no end tag") << "<p>a<br>b<img src=x><input/><wbr></p>"
                                                       << "<p>a<br>b<img src=\"x\"><input><wbr></p>";
        // The standard treats </br> like <br>, so one pair of tags gives two elements.
        QTest::addRow("end tag of a void element is a new one") << "<br></br>"
                                                                << "<br><br>";
        // On an HTML element the slash in <div/> has no effect. The div is opened like any other
        // and is closed at the end of the input.
        QTest::addRow("empty ordinary element keeps its end tag") << "<span></span><div/>"
                                                                  << "<span></span><div></div>";
        // Values are decoded on parsing and escaped again on output. Single quotes around the
        // value become double quotes, which is why the inner double quotes have to be written as
        // &quot;.
        QTest::addRow("attribute escaping") << "<a title='a&amp;b \"c\" <d> &nbsp;e'>x</a>"
                                            << "<a title=\"a&amp;b &quot;c&quot; &lt;d&gt; &nbsp;e\">x</a>";
        QTest::addRow("attribute without value") << "<input disabled>"
                                                 << "<input disabled=\"\">";
        QTest::addRow("text escaping keeps quotes") << "a &amp; b &lt; c &gt; d \"e\" 'f'&nbsp;"
                                                    << "a &amp; b &lt; c &gt; d \"e\" 'f'&nbsp;";
        // The parser does not decode references in script and the serialiser does not escape them.
        // Escaping here would turn "&&" into "&amp;&amp;" and break the script.
        QTest::addRow("script text is literal") << "<script>if (a < b && c) x = \"&amp;\";</script>"
                                                << "<script>if (a < b && c) x = \"&amp;\";</script>";
        QTest::addRow("style text is literal") << "<style>p > a { content: \"&\" }</style>"
                                               << "<style>p > a { content: \"&\" }</style>";
        QTest::addRow("xmp text is literal") << "<xmp><b>&amp;</b></xmp>"
                                             << "<xmp><b>&amp;</b></xmp>";
        // Tags inside a textarea are text, but references are decoded, unlike in a script. The
        // output must escape this text, so "<b>" comes back as &lt;b&gt;.
        QTest::addRow("textarea text is escaped") << "<textarea><b>&amp;</textarea>"
                                                  << "<textarea>&lt;b&gt;&amp;</textarea>";
        // The content of noscript is parsed as if scripting were off, so the paragraph is a real
        // element that selectors and edits can reach.
        QTest::addRow("noscript content is markup") << "<noscript><p>a&amp;b</p></noscript>"
                                                    << "<noscript><p>a&amp;b</p></noscript>";
        // Inside svg the slash does close the element, so circle and g are siblings. The
        // serialiser writes an explicit end tag, which keeps the structure when the output is
        // parsed again.
        QTest::addRow("foreign elements get end tags")
            << "<svg><circle r=1 /><g><image href=a.png /></g></svg>"
            << "<svg><circle r=\"1\"></circle><g><image href=\"a.png\"></image></g></svg>";
        // The tokeniser lowers the case of names, and the parser then restores the mixed-case
        // spelling that SVG defines for names such as viewBox and foreignObject.
        QTest::addRow("svg names keep their case")
            << "<svg viewbox='0 0 1 1'><foreignobject><p>x</p></foreignobject><lineargradient/></svg>"
            << "<svg viewBox=\"0 0 1 "
               "1\"><foreignObject><p>x</p></foreignObject><linearGradient></linearGradient></svg>";
        QTest::addRow("foreign attributes keep their prefix")
            << "<svg xmlns:xlink='http://www.w3.org/1999/xlink'><image xlink:href='c.jpg' xml:lang=de /></svg>"
            << "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\"><image xlink:href=\"c.jpg\" "
               "xml:lang=\"de\"></image></svg>";
        // A style element in the SVG namespace is not a raw text element, so the rule depends on
        // the namespace and not on the local name alone. Compare the HTML style row above.
        QTest::addRow("style inside svg is escaped") << "<svg><style>a&lt;b</style></svg>"
                                                     << "<svg><style>a&lt;b</style></svg>";
        QTest::addRow("cdata inside svg becomes text") << "<svg><![CDATA[a<b]]></svg>"
                                                       << "<svg>a&lt;b</svg>";
        QTest::addRow("mathml") << "<math><mi>x</mi></math>"
                                << "<math><mi>x</mi></math>";
        QTest::addRow("comment") << "<!-- a <b> & c -->"
                                 << "<!-- a <b> & c -->";
        // Inside a template a cell may stand without its table. The same <td> at the top level of
        // a fragment is dropped.
        QTest::addRow("template content") << "<template><td>x</td></template>"
                                          << "<template><td>x</td></template>";
        QTest::addRow("unknown elements") << "<Custom-El Data-X=1>y</Custom-El>"
                                          << "<custom-el data-x=\"1\">y</custom-el>";
    }

    // The second comparison shows that the serialised form is stable. A serialiser that escaped
    // twice, for example &amp; to &amp;amp;, or that lost an end tag would fail one of the two
    // checks.
    void serialisesByTheHtmlRules()
    {
        QFETCH(QString, source);
        QFETCH(QString, serialised);
        const html::Document fragment = html::parseFragment(source);
        QCOMPARE(fragment.root()->outerHtml(), serialised);
        // Serialised markup parses back to the same tree.
        QCOMPARE(html::parseFragment(serialised).root()->outerHtml(), serialised);
    }

    void outerHtmlOfSingleNodes()
    {
        const html::Document fragment = html::parseFragment(u"<p id=a>x &amp; <b>y</b></p><script>1<2</script>"_s);
        const QList<Node *> top = fragment.root()->children();
        // Stops the test before top[0] and top[1] are read if the parser produced fewer nodes.
        QCOMPARE(top.size(), 2);
        QCOMPARE(top[0]->outerHtml(), u"<p id=\"a\">x &amp; <b>y</b></p>");
        QCOMPARE(top[0]->firstChild()->kind(), Node::Kind::text);
        QCOMPARE(top[0]->firstChild()->outerHtml(), u"x &amp; ");
        // A text node is serialised as its parent dictates.
        QCOMPARE(top[1]->firstChild()->outerHtml(), u"1<2");
    }

    void elementsCarryNameNamespaceAndAttributes()
    {
        const html::Document fragment = html::parseFragment(
            u"<p data-b=2 class=c>t</p><svg><image width=3 xlink:href=\"cover.jpg\" /></svg><math><mi>x</mi></math>"_s);
        const Element *p = fragment.first(u"p");
        QCOMPARE(p->localName(), u"p");
        QCOMPARE(p->elementNamespace(), Namespace::html);
        QCOMPARE(p->namespaceUri(), u"http://www.w3.org/1999/xhtml");
        // Attributes keep the order of the source and hold the decoded value without quotes.
        // Namespace and local name are separate members, so xlink:href is stored further down as
        // "href" with the xlink namespace.
        const QList<Attribute> expected { { AttributeNamespace::none, u"data-b"_s, u"2"_s },
            { AttributeNamespace::none, u"class"_s, u"c"_s } };
        QCOMPARE(p->attributes(), expected);
        QCOMPARE(p->attribute(u"class"), u"c"_s);
        // A missing attribute gives an empty optional, which callers can tell apart from an
        // attribute whose value is the empty string.
        QCOMPARE(p->attribute(u"id"), std::nullopt);

        const Element *image = fragment.first(u"image");
        QCOMPARE(image->elementNamespace(), Namespace::svg);
        QCOMPARE(image->namespaceUri(), u"http://www.w3.org/2000/svg");
        const QList<Attribute> imageAttributes { { AttributeNamespace::none, u"width"_s, u"3"_s },
            { AttributeNamespace::xlink, u"href"_s, u"cover.jpg"_s } };
        QCOMPARE(image->attributes(), imageAttributes);
        QCOMPARE(image->attribute(u"href", AttributeNamespace::xlink), u"cover.jpg"_s);
        // Without a second argument the lookup covers attributes that have no namespace. Code that
        // wants the target of an SVG image has to ask for the xlink name as well as the plain one.
        QCOMPARE(image->attribute(u"href"), std::nullopt);
        QVERIFY(!image->hasAttribute(u"href"));
        QCOMPARE(image->parentElement()->localName(), u"svg");

        const Element *mi = fragment.first(u"mi");
        QCOMPARE(mi->elementNamespace(), Namespace::mathml);
        QCOMPARE(mi->namespaceUri(), u"http://www.w3.org/1998/Math/MathML");
    }

    void childrenAndParents()
    {
        const html::Document fragment = html::parseFragment(u"<div>a<p>b</p><!--c--><span>d</span></div>e"_s);
        const QList<Node *> top = fragment.root()->children();
        QCOMPARE(top.size(), 2);
        QCOMPARE(top[0]->parentNode(), fragment.root());
        // The parent of a top-level node is the document node, which is not an element.
        // parentNode() and parentElement() therefore differ at this level, and a walk up through
        // parentElement() ends here with null.
        QCOMPARE(top[0]->parentElement(), nullptr);
        QCOMPARE(top[1]->data(), u"e");

        // The four children are the text "a", the paragraph, the comment and the span.
        // elementChildren() below leaves out the text and the comment and returns two.
        const QList<Node *> children = top[0]->children();
        QCOMPARE(children.size(), 4);
        QCOMPARE(children[0]->kind(), Node::Kind::text);
        QCOMPARE(children[2]->kind(), Node::Kind::comment);
        QCOMPARE(children[2]->data(), u"c");
        for (const Node *child : children)
            QCOMPARE(child->parentNode(), top[0]);
        QCOMPARE(children[1]->previousSibling(), children[0]);
        QCOMPARE(children[1]->nextSibling(), children[2]);
        QCOMPARE(top[0]->firstChild(), children[0]);
        QCOMPARE(top[0]->lastChild(), children[3]);
        QCOMPARE(names(top[0]->elementChildren()), QStringList({ "p", "span" }));
        // data() carries the content of text and comment nodes; for an element it is empty.
        QCOMPARE(top[0]->toElement()->data(), QString());
    }

    void textContentJoinsDescendantText_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("text");

        // Text is joined in document order across levels: "a", then "b" and "c" from the nested
        // elements, then "d".
        QTest::addRow("nested elements") << "<div>a<b>b<i>c</i></b>d</div>"
                                         << "abcd";
        // No space or line break is put between blocks, so callers that need words kept apart must
        // add separators themselves.
        QTest::addRow("nothing between blocks") << "<div><p>one</p><p>two</p></div>"
                                                << "onetwo";
        QTest::addRow("comments are not text") << "<div>a<!--b-->c</div>"
                                               << "ac";
        QTest::addRow("references decoded") << "<div>&amp;&#8222;x&#8220;&nbsp;</div>"
                                            << "&\u201Ex\u201C\u00A0";
        QTest::addRow("white space kept") << "<div> a \n b </div>"
                                          << " a \n b ";
        QTest::addRow("script text counts") << "<div><script>s()</script></div>"
                                            << "s()";
    }

    void textContentJoinsDescendantText()
    {
        QFETCH(QString, source);
        QFETCH(QString, text);
        const html::Document fragment = html::parseFragment(source);
        QCOMPARE(fragment.first(u"div")->textContent(), text);
        // The div is the single top-level node in these sources, so the root has to give the same
        // text.
        QCOMPARE(fragment.root()->textContent(), text);
    }

    void plainTextOfHtml_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("text");

        QTest::addRow("plain") << "Die Reise"
                               << "Die Reise";
        QTest::addRow("empty") << ""
                               << "";
        QTest::addRow("ampersand reference") << "Musik &amp; Hörspiel"
                                             << "Musik & Hörspiel";
        QTest::addRow("numeric references") << "&#8222;Titel&#8220; &#x2013; Teil 2"
                                            << "\u201ETitel\u201C \u2013 Teil 2";
        // The no-break space is kept as U+00A0 and is neither trimmed nor turned into an ordinary
        // space, so the result is not empty.
        QTest::addRow("only a no-break space") << "&nbsp;"
                                               << "\u00A0";
        QTest::addRow("tags dropped, nothing inserted") << "<p>Eins</p><p>Zwei</p>\n"
                                                        << "EinsZwei\n";
        QTest::addRow("comment dropped") << "a<!-- x -->b"
                                         << "ab";
        // The result is decoded text, not markup. Text such as "<b>" must be escaped again before
        // it is put into HTML.
        QTest::addRow("markup-like text in a reference") << "&lt;b&gt;"
                                                         << "<b>";
        // "<" starts a tag just before a letter, "/", "!" or "?". Followed by a space it stays
        // text.
        QTest::addRow("lone less-than sign") << "a < b"
                                             << "a < b";
        QTest::addRow("unknown reference kept") << "&bogus; &"
                                                << "&bogus; &";
        QTest::addRow("carriage return normalised") << "a\r\nb"
                                                    << "a\nb";
    }

    void plainTextOfHtml()
    {
        QFETCH(QString, source);
        QFETCH(QString, text);
        QCOMPARE(html::plainText(source), text);
    }

    void selectorsMatchInDocumentOrder_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QStringList>("matches");

        // In document order the ids are d1, p1, a1, a2, au1, s1, s2, i1, i2, d2, t1, t2, au2, p2,
        // and the ol has none. The expected lists below depend on this order. The double space in
        // the class of d2 checks that class names are split at runs of white space.
        const QString post = u"<div id=d1><p id=p1><a id=a1 href=x.mp3>x</a><a id=a2 name=n>n</a></p>"
                             "<audio id=au1 src=y.mp3><source id=s1 src=z.mp3><source id=s2></audio>"
                             "<img id=i1><img id=i2 src=p.jpg alt=''>"
                             "<div id=d2 class='qf-album-player  wide' data-qf-cover=c.jpg>"
                             "<ol><li id=t1 data-qf-track-ms=0>A</li><li id=t2 data-qf-track-ms>B</li></ol>"
                             "<audio id=au2></audio></div><p id=p2 class=qf-album>q</p></div>"_s;

        QTest::addRow("type") << post << "audio" << QStringList { "au1", "au2" };
        QTest::addRow("type in capitals") << post << "IMG" << QStringList { "i1", "i2" };
        QTest::addRow("class among several") << post << ".qf-album-player" << QStringList { "d2" };
        // d2 has the class qf-album-player, which merely begins with the name sought, so p2 is the
        // one match.
        QTest::addRow("class is a whole word") << post << ".qf-album" << QStringList { "p2" };
        QTest::addRow("second class") << post << ".wide" << QStringList { "d2" };
        QTest::addRow("attribute present") << post << "[data-qf-track-ms]" << QStringList { "t1", "t2" };
        QTest::addRow("attribute name in capitals") << post << "[DATA-QF-COVER]" << QStringList { "d2" };
        QTest::addRow("empty attribute value counts") << post << "img[alt]" << QStringList { "i2" };
        QTest::addRow("compound of type and attribute") << post << "a[href]" << QStringList { "a1" };
        QTest::addRow("compound img[src]") << post << "img[src]" << QStringList { "i2" };
        QTest::addRow("compound source[src]") << post << "source[src]" << QStringList { "s1" };
        QTest::addRow("compound of class and attribute")
            << post << ".qf-album-player[data-qf-cover]" << QStringList { "d2" };
        // The order comes from the document and not from the list: a1 precedes au1 although
        // "audio" is written first.
        QTest::addRow("list in document order") << post << "audio, a[href]" << QStringList { "a1", "au1", "au2" };
        QTest::addRow("list without spaces") << post << "img,p" << QStringList { "p1", "i1", "i2", "p2" };
        // a1 satisfies all three entries and a2 just the first, yet each is returned once. A list
        // must not be evaluated as separate queries joined together.
        QTest::addRow("element matching two selectors once")
            << post << "a, [href], a[href]" << QStringList { "a1", "a2" };
        QTest::addRow("descendant") << post << ".qf-album-player audio" << QStringList { "au2" };
        QTest::addRow("descendant over several levels") << post << "div ol li" << QStringList { "t1", "t2" };
        QTest::addRow("descendant needs the ancestor") << post << "p audio" << QStringList {};
        QTest::addRow("spaces around the list") << post << "  li ,\tsource[src]  " << QStringList { "s1", "t1", "t2" };

        // g1 and g2 lie in v1, while g4 lies in v3, which is nested in v2 through foreignObject.
        // g3 stands outside any svg, where the HTML parser turns an image tag into img.
        const QString svg = u"<svg id=v1><g><image id=g1 /></g><image id=g2 /></svg><image id=g3>"
                            "<svg id=v2><foreignObject><svg id=v3><image id=g4 /></svg></foreignObject></svg>"_s;
        // g4 has two svg ancestors, v3 and v2, and still appears once.
        QTest::addRow("svg image") << svg << "svg image" << QStringList { "g1", "g2", "g4" };
        QTest::addRow("image outside svg is an img") << svg << "img" << QStringList { "g3" };
        // The element has no id, so names() returns its local name. Names of foreign elements are
        // compared with their case, while IMG above matches an HTML img.
        QTest::addRow("foreign names match as written") << svg << "foreignObject" << QStringList { "foreignObject" };
        QTest::addRow("foreign names in other case do not") << svg << "foreignobject" << QStringList {};
        QTest::addRow("img and svg image as one list")
            << svg << "img,svg image" << QStringList { "g1", "g2", "g3", "g4" };
        // Two different svg ancestors are needed. g1 and g2 have just v1, so g4 alone matches.
        QTest::addRow("nested ancestors counted once") << svg << "svg svg image" << QStringList { "g4" };
    }

    void selectorsMatchInDocumentOrder()
    {
        QFETCH(QString, source);
        QFETCH(QString, selector);
        QFETCH(QStringList, matches);
        const html::Document fragment = html::parseFragment(source);
        QCOMPARE(names(fragment.all(selector)), matches);
        Element *first = fragment.first(selector);
        // first() must agree with the first entry of all(), and give null where all() is empty.
        // The empty case is tested separately because calling first() on an empty list is not
        // allowed.
        QCOMPARE(first != nullptr ? names({ first }) : QStringList(),
            matches.isEmpty() ? QStringList() : QStringList { matches.first() });
    }

    // A query does not return the node it starts from, even if that node matches. The node and its
    // ancestors still serve as the left part of a descendant selector, so a match can depend on
    // elements outside the searched subtree.
    void queriesLookBelowTheNodeOnly()
    {
        const html::Document fragment
            = html::parseFragment(u"<div id=outer class=player><div id=inner class=player><b id=b>x</b></div></div>"_s);
        const Element *outer = fragment.first(u".player");
        QCOMPARE(names(outer->all(u".player")), QStringList { "inner" });
        const Element *inner = outer->first(u".player");
        QCOMPARE(inner->first(u".player"), nullptr);
        // Ancestors above the node still count for a descendant selector.
        QCOMPARE(names(inner->all(u"p b, .player b")), QStringList { "b" });
        QCOMPARE(names(inner->all(u"div b")), QStringList { "b" });
    }

    // A selector outside the supported subset throws when the Selector is built. Were it to match
    // nothing instead, a mistyped selector would look like a document without such elements.
    void unsupportedSelectorsAreRejected_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addRow("empty") << "";
        QTest::addRow("blank") << "  ";
        QTest::addRow("child combinator") << "a>b";
        QTest::addRow("pseudo class") << "a:hover";
        QTest::addRow("attribute value") << "a[href=x]";
        QTest::addRow("unclosed attribute") << "a[href";
        QTest::addRow("trailing comma") << "a,";
        QTest::addRow("empty list entry") << "a,,b";
        QTest::addRow("id selector") << "#x";
        QTest::addRow("universal selector") << "*";
        QTest::addRow("dot without name") << "a.";
    }

    void unsupportedSelectorsAreRejected()
    {
        QFETCH(QString, selector);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, html::Selector { selector });
    }

    void removeAndReplaceEditTheTree()
    {
        html::Document document = html::parseDocument(
            u"<body><script>x()</script><p>a<style>p{}</style></p><svg><image xlink:href=c.jpg /></svg>"
            "<section><img src=web.png class=big></section></body>"_s);
        // The range expression is evaluated once, before the first removal, so the loop doesn't
        // query a tree that it is changing. The source has no link element, and that entry of the
        // list simply finds nothing.
        for (Element *element : document.body()->all(u"script,style,link"))
            element->remove();
        QCOMPARE(document.body()->outerHtml(),
            u"<body><p>a</p><svg><image xlink:href=\"c.jpg\"></image></svg>"
            "<section><img src=\"web.png\" class=\"big\"></section></body>");

        const Element *image = document.first(u"svg image");
        // A new element starts without a parent and has to be inserted. Its name is lowered to
        // "img", as the parser would do, so that the serialiser and the selectors treat it like a
        // parsed one.
        Element *replacement = document.createElement(u"IMG",
            { { AttributeNamespace::none, u"src"_s, u"data:image/jpeg;base64,AA=="_s },
                { AttributeNamespace::none, u"alt"_s, u"Buchillustration"_s } });
        QCOMPARE(replacement->parentNode(), nullptr);
        QCOMPARE(replacement->localName(), u"img");
        QCOMPARE(replacement->elementNamespace(), Namespace::html);
        Element *svg = image->parentElement();
        // The whole svg goes out with its child image, and the new img takes its position between
        // the paragraph and the section.
        svg->replaceWith(replacement);
        QCOMPARE(svg->parentNode(), nullptr);
        QCOMPARE(replacement->parentElement(), document.body());
        QCOMPARE(document.body()->outerHtml(),
            u"<body><p>a</p><img src=\"data:image/jpeg;base64,AA==\" alt=\"Buchillustration\">"
            "<section><img src=\"web.png\" class=\"big\"></section></body>");
        // The created element is found like a parsed one.
        QCOMPARE(document.all(u"img[src]").size(), 2);

        // Unwrapping: the section's children move up in its place.
        Element *section = document.first(u"section");
        // insertBefore() takes the child out of the section, so the loop must run over the list
        // children() gave before the first move. Inserting directly before the section keeps the
        // order: children 1 and 2 would end up as 1, 2, section.
        for (Node *child : section->children())
            document.body()->insertBefore(child, section);
        // By now the section is empty; removing it before the loop would leave no position to
        // insert at.
        section->remove();
        QCOMPARE(document.body()->outerHtml(),
            u"<body><p>a</p><img src=\"data:image/jpeg;base64,AA==\" alt=\"Buchillustration\">"
            "<img src=\"web.png\" class=\"big\"></body>");

        // A removed node stays usable and can be removed again.
        QCOMPARE(svg->outerHtml(), u"<svg><image xlink:href=\"c.jpg\"></image></svg>");
        svg->remove();
        // svg has no parent, so there is no place to give away. The call leaves the replacement
        // where it is in the body instead of detaching it.
        svg->replaceWith(replacement);
        QCOMPARE(replacement->parentElement(), document.body());
    }

    // Inserting a node that already has a parent moves it and does not copy it. The order of the
    // list goes from a b c to b c a, back to a b c, and then to b a once a replaces c.
    void insertingMovesTheNode()
    {
        html::Document fragment = html::parseFragment(u"<ul><li id=a>a</li><li id=b>b</li><li id=c>c</li></ul>"_s);
        Element *list = fragment.first(u"ul");
        Element *a = fragment.first(u"li");
        list->appendChild(a);
        QCOMPARE(names(list->elementChildren()), QStringList({ "b", "c", "a" }));
        // The arguments are evaluated before the move, so firstChild() is b here and a lands in
        // front of it.
        list->insertBefore(a, list->firstChild());
        QCOMPARE(names(list->elementChildren()), QStringList({ "a", "b", "c" }));
        Element *c = list->lastChild()->toElement();
        // The replacement is a sibling of the node it replaces. It has to leave its old place at
        // the front and take the place of c, and c is left without a parent.
        c->replaceWith(a);
        QCOMPARE(names(list->elementChildren()), QStringList({ "b", "a" }));
        QCOMPARE(c->parentNode(), nullptr);
        // Replacing a node with itself must change nothing; removing it first would lose the
        // position it has to go back to.
        list->firstChild()->replaceWith(list->firstChild());
        QCOMPARE(names(list->elementChildren()), QStringList({ "b", "a" }));
        // The detached c is still usable and can be inserted elsewhere in the same document.
        fragment.root()->appendChild(c);
        QCOMPARE(fragment.root()->outerHtml(), u"<ul><li id=\"b\">b</li><li id=\"a\">a</li></ul><li id=\"c\">c</li>");
    }

    void setAttributeChangesOrAppends()
    {
        html::Document fragment = html::parseFragment(u"<img src=a.png alt=x>"_s);
        Element *img = fragment.first(u"img");
        // An existing attribute keeps its position and a new one goes to the end. Values are
        // passed unescaped, and escaping happens on output; passing &amp; here would produce
        // &amp;amp;.
        img->setAttribute(u"alt", u"neu & \"alt\"");
        img->setAttribute(u"width", u"10");
        QCOMPARE(img->outerHtml(), u"<img src=\"a.png\" alt=\"neu &amp; &quot;alt&quot;\" width=\"10\">");
        QCOMPARE(img->attribute(u"alt"), u"neu & \"alt\""_s);
        QCOMPARE(fragment.first(u"img[width]"), img);
    }

    void invalidEditsThrow()
    {
        html::Document fragment = html::parseFragment(u"<div><p>t</p></div>"_s);
        const html::Document other = html::parseFragment(u"<p>o</p>"_s);
        Element *div = fragment.first(u"div");
        Element *p = fragment.first(u"p");
        // div contains p, so this edit and the next two would make a node its own ancestor, and
        // walks through the tree would not end.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, p->appendChild(div));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, div->appendChild(div));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, p->replaceWith(div));
        // A node belongs to the document that created it and can't be inserted into another one.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, div->appendChild(other.first(u"p")));
        // The document node can't become a child, and in the next line a text node can't take
        // children.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, div->appendChild(fragment.root()));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, p->firstChild()->appendChild(div));
        // The reference node has to be a child of the node that is called. div is not a child of
        // itself, so there is no position to insert at.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, div->insertBefore(p->firstChild(), div));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, p->replaceWith(nullptr));
        // Nothing changed on the way.
        QCOMPARE(fragment.root()->outerHtml(), u"<div><p>t</p></div>");
        QCOMPARE(other.root()->outerHtml(), u"<p>o</p>");
    }

    // Nodes keep their addresses when the Document is moved, so pointers taken earlier stay valid
    // as long as the new owner lives.
    void documentMovesWithItsNodes()
    {
        html::Document first = html::parseFragment(u"<p>a</p>"_s);
        Element *p = first.first(u"p");
        html::Document moved = std::move(first);
        QCOMPARE(moved.first(u"p"), p);
        QCOMPARE(p->outerHtml(), u"<p>a</p>");
    }

    void deepAndBrokenMarkupOnASmallStack()
    {
        // gumbo frees its own tree by recursion; a thread with a small stack (Windows gives
        // 1 MB) would overflow on this nesting if that ran.
        constexpr int depth = 10000;
        // The depth limit passed below is ten above the number of divs, which leaves room for the
        // innermost <b> and for levels the parser adds itself.
        const QString deep = repeated(u"<div class=x>"_s, depth) + u"<b>bottom</b>"_s;
        QString serialised;
        QString text;
        qsizetype matched = 0;
        // The document lives inside the lambda, so parsing, matching, serialising and destruction
        // all run on the small stack. 256 KiB over 10000 levels leaves about 26 bytes per level,
        // too little for a function that calls itself once per level.
        QThread *worker = QThread::create([&] {
            const html::Document document = html::parseFragment(deep, { .maxDepth = depth + 10 });
            // ".x b" finds the one <b>, although all 10000 divs are matching ancestors, and "div"
            // finds 10000. Together that is 10001, or depth + 1.
            matched = document.all(u".x b").size() + document.all(u"div").size();
            text = document.root()->textContent();
            serialised = document.root()->outerHtml();
        });
        // The stack size has to be set before start(); it has no effect on a running thread.
        worker->setStackSize(256 * 1024);
        worker->start();
        QVERIFY(worker->wait(60000));
        delete worker;
        // The results are compared on the test's own thread after wait(), when the worker no
        // longer writes to them. Inside the lambda a failed check would leave just the lambda.
        QCOMPARE(matched, depth + 1);
        QCOMPARE(text, u"bottom");
        QVERIFY(serialised.endsWith(u"<b>bottom</b>"_s + repeated(u"</div>"_s, depth)));
    }

    // Nesting that the tree builder would reach is refused before it builds anything, also
    // where tags hide in places it reads as text, or are dropped there.
    void markupBeyondTheLimitsIsRefused_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("wholeDocument");
        const QString deep = repeated(u"<div>"_s, 40);
        // The test runs with a depth limit of 32 and an attribute limit of 16, so 40 open divs are
        // too many.
        QTest::addRow("nested divs") << deep << true << false;
        // 200 divs are opened but one at a time. What counts is how many are open together, not
        // how many there are.
        QTest::addRow("closed again") << repeated(u"<div></div>"_s, 200) << false << false;
        // A new <p> or <li> implies the end of the one before, so counting start tags without end
        // tags would refuse harmless markup.
        QTest::addRow("unclosed paragraphs and items")
            << u"<ul>"_s + repeated(u"<p>a<p>b<li>c<li>d"_s, 200) << false << false;
        // </span> is ignored because an open div lies between it and its span. Nothing gets
        // closed, and the 40 repeats leave 80 elements open.
        QTest::addRow("spans ended through divs") << repeated(u"<span><div></span>"_s, 40) << true << false;
        // Each <b> has its own id, so the parser regards them as different. Ending the paragraph
        // leaves them on its list of active formatting, and the next paragraph reopens them: the
        // last one holds about 40 nested <b>, though the source never nests more than one.
        QTest::addRow("formatting re-opened") << [] {
            QString html;
            for (int index = 0; index < 40; ++index)
                html += u"<p><b id=%1>x</p>"_s.arg(index);
            return html;
        }() << true << false;
        // The parser keeps at most three equal entries on that list, so the same pattern with
        // identical tags stays shallow.
        QTest::addRow("equal formatting re-opened") << repeated(u"<p><b>x</p>"_s, 200) << false << false;
        // After "<!--<script>" the first </script> does not end the outer script, so </div> is
        // still script text. The 40 divs stay open, while a simple scan for end tags would count
        // them as closed.
        QTest::addRow("divs in an escaped script")
            << repeated(u"<div><script><!--<script></script></div>--></script>"_s, 40) << true << false;
        QTest::addRow("divs in a script") << repeated(u"<script><div></script>"_s, 200) << false << false;
        // Inside select the <iframe> tag is ignored, so it does not turn what follows into raw
        // text. The divs after </select> are real elements and must be counted.
        QTest::addRow("divs after a select ends")
            << u"<select><iframe></select>"_s + deep + u"</iframe>"_s << true << false;
        QTest::addRow("self-closed svg") << u"<svg>"_s + repeated(u"<path/>"_s, 200) + u"</svg>"_s << false << false;
        // gumbo ends foreign content at such tags in a whole document only.
        QTest::addRow("self-closed divs after an svg breakout")
            << u"<svg><p>"_s + repeated(u"<div/>"_s, 40) << true << true;
        // In a fragment the <p> stays part of the svg, so the slash closes each div at once and
        // the depth does not grow.
        QTest::addRow("self-closed divs in a fragment's svg")
            << u"<svg><p>"_s + repeated(u"<div/>"_s, 40) << false << false;
        QTest::addRow("comment") << u"<!--"_s + deep + u"-->"_s << false << false;
        // "<!-->" is a complete, empty comment. A scan that went on looking for "-->" would take
        // the divs for comment text.
        QTest::addRow("divs after an empty comment") << u"<!-->"_s + deep << true << false;
        // The 20 attributes exceed the limit of 16 although they share one name and a parser keeps
        // just the first. They are counted as written.
        QTest::addRow("many attributes") << u"<p"_s + repeated(u" a"_s, 20) + u">x</p>"_s << true << false;
        // <hr> ends the paragraph, and the strike elements are then reopened outside it. The next
        // <p> has no open paragraph to close, so it nests inside them and the depth grows with
        // each repeat.
        QTest::addRow("formatting re-opened after rules")
            << repeated(u"<p><strike><hr><strike>"_s, 20) << true << false;
        // <tbody> is dropped outside a table and closes nothing, so the 40 <tt> elements nest.
        QTest::addRow("table parts outside a table") << repeated(u"<tt><tbody>"_s, 40) << true << false;
        QTest::addRow("html tags inside a fragment's math") << repeated(u"<math><input><body>"_s, 20) << true << false;
        // </form> takes the form off the stack of open elements but leaves the div open, so 40
        // divs pile up.
        QTest::addRow("an end of form leaves its content open")
            << repeated(u"<form><div></form>"_s, 40) << true << false;
        QTest::addRow("a quoted greater-than") << u"<p title=\"a>b\" class=c>x</p>"_s << false << false;
    }

    void markupBeyondTheLimitsIsRefused()
    {
        QFETCH(QString, source);
        QFETCH(bool, refused);
        QFETCH(bool, wholeDocument);
        const html::ParseLimits limits { .maxDepth = 32, .maxAttributes = 16 };
        const html::Document document
            = wholeDocument ? html::parseDocument(source, limits) : html::parseFragment(source, limits);
        // The three accessors have to agree: a refused document is incomplete and gives a reason,
        // and an accepted one has an empty problem text.
        QCOMPARE(document.exceedsLimits(), refused);
        QCOMPARE(document.isComplete(), !refused);
        QCOMPARE(document.problem().isEmpty(), !refused);
    }

    // The work budget bounds what the parser may allocate, beyond the shape of the markup.
    void parseWorkIsBounded()
    {
        // This makes 80000 characters. The default formula checked in parseMemoryHasACeiling()
        // allows 80000 * 64 + 16777216 = 21897216 bytes, which is ample. One byte per unit and a
        // base of 1024 are far too little for 10000 paragraphs.
        const QString text = repeated(u"<p>a</p>"_s, 10000);
        QVERIFY(html::parseFragment(text).isComplete());
        const html::Document bounded = html::parseFragment(text, { .workBytesPerByte = 1, .workBytesBase = 1024 });
        QVERIFY(bounded.exceedsLimits());
        QVERIFY(bounded.problem().startsWith(u"the markup needs more than"));
        // A refused parse still has a root, but no partial tree below it.
        QCOMPARE(bounded.root()->firstChild(), nullptr);

        // The clock is the last bound; with no time at all, no larger parse completes.
        const html::Document late = html::parseFragment(text, { .parseMsBase = 0, .parseMsPerMiB = 0 });
        QVERIFY(late.exceedsLimits());
        QCOMPARE(late.problem(), u"the markup takes too long to parse"_s);
    }

    // A ceiling on the parse's memory, whatever the markup's size: markup whose elements and
    // attributes alone need more is refused before gumbo starts (so with no time at all it is
    // still refused for its memory), markup that needs more than its shape shows is stopped
    // by the allocation budget, and markup within the ceiling parses.
    void parseMemoryHasACeiling_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<qsizetype>("ceiling");
        QTest::addColumn<QString>("outcome"); // "shape", "allocation" or "parsed"
        // One span with 100 attributes, a0 to a99. 2000 copies hold 200000 attributes, and 8 MiB
        // leaves about 42 bytes for each, so the shape alone rules the markup out. 20 copies hold
        // 2000 and fit into 4 MiB.
        QString crowded = u"<span"_s;
        for (int index = 0; index < 100; ++index)
            crowded += u" a%1"_s.arg(index);
        crowded += u">x</span>"_s;
        QTest::addRow("attributes on every tag") << repeated(crowded, 2000) << qsizetype(8 << 20) << u"shape"_s;
        // 200 rows of 200 cells give 40000 cells from short markup, with about 104 bytes available
        // for each under 4 MiB.
        QTest::addRow("a table of many cells")
            << u"<table>"_s + repeated(u"<tr>"_s + repeated(u"<td>"_s, 200), 200) + u"</table>"_s << qsizetype(4 << 20)
            << u"shape"_s;
        // 100000 paragraphs have about 314 bytes each under 30 MiB. That passes the estimate made
        // from elements and attributes, and the limit is hit during the parse itself.
        QTest::addRow("paragraphs costlier than their shape")
            << repeated(u"<p>a</p>"_s, 100000) << qsizetype(30 << 20) << u"allocation"_s;
        QTest::addRow("paragraphs within the ceiling")
            << repeated(u"<p>a</p>"_s, 1000) << qsizetype(4 << 20) << u"parsed"_s;
        QTest::addRow("a few crowded tags") << repeated(crowded, 20) << qsizetype(4 << 20) << u"parsed"_s;
    }

    void parseMemoryHasACeiling()
    {
        QFETCH(QString, source);
        QFETCH(qsizetype, ceiling);
        QFETCH(QString, outcome);
        // The attribute limit is set above the 100 that a crowded span carries, so that a refusal
        // can come from the memory ceiling and not from the number of attributes.
        html::ParseLimits limits { .maxAttributes = 128 };
        limits.maxWorkBytes = ceiling;
        // The budget grows with the source up to the ceiling. For 800000 characters it would be
        // 67977216 bytes, cut to 30 MiB, which is 31457280. In every row the ceiling is the
        // smaller value, so the message expected below can quote it.
        QCOMPARE(limits.workBytesFor(source.size()), std::min(ceiling, source.size() * 64 + (qsizetype(16) << 20)));
        const QString refusal = u"the markup needs more than %1 bytes to parse"_s.arg(ceiling);
        const html::Document document = html::parseFragment(source, limits);
        if (outcome == u"parsed") {
            QVERIFY2(document.isComplete(), qPrintable(document.problem()));
            return;
        }
        QVERIFY(document.exceedsLimits());
        QCOMPARE(document.problem(), refusal);
        html::ParseLimits noTime = limits;
        noTime.parseMsBase = 0;
        noTime.parseMsPerMiB = 0;
        const html::Document hurried = html::parseFragment(source, noTime);
        // With no time allowed, the message tells when the refusal happened. A shape refusal comes
        // before the parser starts and still names the memory; an allocation refusal needs a
        // running parse, which the clock stops first.
        QCOMPARE(hurried.problem(), outcome == u"shape" ? refusal : u"the markup takes too long to parse"_s);
    }

    // Debian's gumbo keeps its assertions, and these inputs make one fail; the process must
    // live on and the parser must work as before afterwards.
    void markupTheParserGivesUpOnLeavesAnEmptyDocument_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addRow("select in a MathML cell") << u"<p>a</p><table><math><td><mi><select></table>"_s;
        QTest::addRow("select in foreignObject") << u"<svg><head><foreignObject><select><select></body>"_s;
        QTest::addRow("CDATA in a table") << u"<table><math><mi><![CDATA[<select>]]>&#x0;"_s;
    }

    void markupTheParserGivesUpOnLeavesAnEmptyDocument()
    {
        QFETCH(QString, source);
        const html::Document fragment = html::parseFragment(source);
        QVERIFY(!fragment.isComplete());
        QCOMPARE(fragment.root()->firstChild(), nullptr);
        // plainText() returns an empty string here, the same as for empty input. A caller that
        // must tell the two apart has to parse and ask isComplete().
        QCOMPARE(html::plainText(source), QString());

        // A further parse in the same process shows that the failed one left no state behind that
        // disturbs it.
        const html::Document next = html::parseFragment(u"<p>b</p>"_s);
        QVERIFY(next.isComplete());
        QCOMPARE(next.root()->textContent(), u"b"_s);
    }

    void malformedMarkupParses_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("text");

        QTest::addRow("misnested formatting") << repeated(u"<b><i>x</b></i>"_s, 2000) << repeated(u"x"_s, 2000);
        // Each </p> creates an empty paragraph, and the other two end tags are ignored. The text
        // is therefore one "y" per repeat.
        QTest::addRow("many stray end tags") << repeated(u"</p></div></table>y"_s, 2000) << repeated(u"y"_s, 2000);
        // The quote is not closed, so the rest of the input is part of the attribute value and the
        // tag is never finished. No text remains.
        QTest::addRow("unclosed attribute quote") << "<a href=\"x>never closed"
                                                  << "";
        QTest::addRow("broken comment") << "a<!-- b"
                                        << "a";
        // Half of a surrogate pair is not a character and is replaced by U+FFFD, while the NUL in
        // the next row is dropped.
        QTest::addRow("lone surrogate") << u"a"_s + QChar(0xD800) + u"b"_s << u"a\uFFFDb"_s;
        QTest::addRow("nul character") << u"a"_s + QChar(0) + u"b"_s << "ab";
        // Text that isn't allowed directly in a table is moved in front of it, so "a" comes before
        // the cell's "b", and "c" follows the table.
        QTest::addRow("table soup") << "<table><p>a<tr><td>b</table>c"
                                    << "abc";
    }

    void malformedMarkupParses()
    {
        QFETCH(QString, source);
        QFETCH(QString, text);
        const html::Document fragment = html::parseFragment(source);
        QCOMPARE(fragment.root()->textContent(), text);
        // plainText() has to give the same text as parsing the fragment and reading its root, also
        // for broken markup.
        QCOMPARE(html::plainText(source), text);
    }
};

// Creates a QCoreApplication and no GUI application, so the tests run without a display. The moc
// include has to follow the class, since Q_OBJECT is used in a source file and the generated code
// needs the full definition.
QTEST_GUILESS_MAIN(TestHtml)
#include "tst_html.moc"
