// E4X through flash.xml.XML and XMLList. Text read with namespaces, the reader's errors,
// white space, lists from text, pretty and plain writing with escaping and generated prefixes,
// assignment and deletion by name, descendants, the editing errors, the settings, and the name
// classes. node has no E4X: expected.txt is written by hand from ECMA-357.
import flash.utils.Namespace;
import flash.utils.QName;
import flash.xml.XML;
import flash.xml.XMLList;

class Main {
  static function err(f:Void->Void):String {
    try {
      f();
      return "no error";
    } catch (e:flash.errors.Error) {
      return "error " + e.errorID;
    }
  }

  static function main() {
    var x = new XML('<p:a xmlns:p="u"><p:b/><c/></p:a>');
    var kids:XMLList = x.children();
    flash.Lib.trace(kids.length() + " " + kids[0].localName() + " " + kids[1].localName());
    flash.Lib.trace("[" + kids[0].namespace().uri + "] [" + kids[1].namespace().uri + "]");
    flash.Lib.trace(err(function() new XML("<p:a/>")));
    var q = new XML('<a q:x="1"/>');
    flash.Lib.trace(q.attributes()[0].localName() + " [" + q.attributes()[0].namespace().uri + "]");
    flash.Lib.trace(err(function() new XML("<a>")));
    flash.Lib.trace(err(function() new XML("<a/><b/>")));
    flash.Lib.trace(err(function() new XML('<a x="1" x="2"/>')));
    flash.Lib.trace(err(function() new XML("<a><![CDATA[x</a>")));
    var t = new XML("<a> x </a>");
    flash.Lib.trace(t.children().length() + " [" + t.text()[0].toString() + "]");
    flash.Lib.trace(new XML("<a>   </a>").children().length());
    var l = new XMLList(";<a/>;<b/>");
    flash.Lib.trace(l.length() + " " + l[0].localName() + " " + l[1].localName());
    flash.Lib.trace(err(function() new XML(new XMLList("<a/><b/>"))));
    flash.Lib.trace(new XML('<a x="1"><b>t</b><c/></a>').toXMLString());
    XML.prettyPrinting = false;
    flash.Lib.trace(new XML('<a x="1"><b>t</b><c/></a>').toXMLString());
    XML.prettyPrinting = true;
    flash.Lib.trace(new XML('<a x="&#9;&quot;&gt;">&lt;</a>').toXMLString());
    XML.ignoreProcessingInstructions = false;
    flash.Lib.trace(new XML("<a><?p?></a>").toXMLString());
    XML.ignoreProcessingInstructions = true;
    var scoped = new XML('<a xmlns="v"><b/></a>');
    scoped.children()[0].setNamespace(new Namespace("w"));
    flash.Lib.trace(scoped.toXMLString());
    var two = new XML("<r><b>1</b><b>2</b></r>");
    untyped two.b = "t";
    flash.Lib.trace(two.toXMLString());
    var none = new XML("<r/>");
    untyped none.b = "t";
    flash.Lib.trace(none.toXMLString());
    var made = new XML("<r/>");
    untyped made.missing[0] = "t";
    flash.Lib.trace(made.toXMLString());
    var pair:XMLList = new XML("<r><b/><b/></r>").children();
    flash.Lib.trace(err(function() untyped pair.c = "x"));
    var nested = new XML('<r><b id="1"><b id="2"/></b></r>').descendants("b");
    flash.Lib.trace(nested.length() + " " + nested[0].attribute("id") + " " + nested[1].attribute("id"));
    var p = new XML("<p><c/></p>");
    var c = p.children()[0];
    flash.Lib.trace(err(function() c.appendChild(p)));
    flash.Lib.trace(err(function() c.setName("1a")));
    flash.Lib.trace(err(function() pair.nodeKind()));
    flash.Lib.trace(err(function() p.child(null)));
    XML.setSettings({prettyIndent: 4.5});
    flash.Lib.trace(XML.prettyIndent);
    XML.setSettings({prettyIndent: 4});
    flash.Lib.trace(XML.prettyIndent);
    XML.setSettings();
    flash.Lib.trace(XML.prettyIndent);
    var gone = new XML('<r a="1"><b/><c/><b/></r>');
    untyped __delete__(gone, "b");
    flash.Lib.trace(gone.toXMLString());
    flash.Lib.trace(Std.string(new QName("*")) + " " + Std.string(new QName(new Namespace("u"), "x")) + " " + Std.string(new QName(new Namespace(""), "y")));
    var ns = new Namespace("p", "u");
    flash.Lib.trace(ns.prefix + " " + ns.uri + " " + err(function() new Namespace("p", "")));
    var mixed = new XML("<a>one<!--c-->two</a>");
    flash.Lib.trace(mixed.toString() + " " + mixed.hasSimpleContent() + " " + new XML("<a><b/></a>").hasComplexContent());
    var copy = x.copy();
    flash.Lib.trace((copy == x) + " " + x.contains(copy) + " " + (x.children()[0] == copy.children()[0]));
    var ordered = new XML("<r><b/><c/></r>");
    ordered.insertChildBefore(null, new XML("<d/>"));
    ordered.insertChildAfter(null, new XML("<e/>"));
    ordered.prependChild("text");
    XML.prettyPrinting = false;
    flash.Lib.trace(ordered.toXMLString());
    flash.Lib.trace(new XML("<a><b/>x<c/></a>").elements().length() + " " + ordered.childIndex() + " " + ordered.children()[2].childIndex());
    var host = new XML("<r><b>old</b><c/><b>2</b></r>");
    var bs:XMLList = untyped host.b;
    untyped bs[0] = new XMLList("<d/><e/>");
    flash.Lib.trace(host.toXMLString() + " " + bs.length() + " " + bs[0].localName() + bs[1].localName() + bs[2].toString());
    var texted = new XML("<r><b>old</b><c/></r>");
    var tb:XMLList = untyped texted.b;
    untyped tb[0] = new XMLList("new");
    flash.Lib.trace(texted.toXMLString() + " " + tb.length() + " " + tb[0].toXMLString() + " " + (tb[0].parent() == texted) + " " + texted.children().length());
    XML.prettyPrinting = true;
    flash.Lib.trace(Reflect.fields(new XML("<a/>")).join(",") + " " + Reflect.fields(new XML("<r><b/><c/></r>").children()).join(","));
    end();
  }

  static function end() {
    flash.Lib.trace("end");
  }
}
