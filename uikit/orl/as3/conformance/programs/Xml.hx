// Xml: E4X through flash.xml.XML and XMLList. Text read with namespaces, the reader's errors,
// white space, lists from text, pretty and plain writing with escaping and generated prefixes,
// assignment and deletion by name, descendants, the editing errors, the settings, and the name
// classes. haxe's interpreter has no E4X: Xml.expected.txt is written by hand from ECMA-357 (an
// edit that moves lines must renumber it).
import flash.utils.Namespace;
import flash.utils.QName;
import flash.xml.XML;
import flash.xml.XMLList;

class Xml {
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
    trace(kids.length() + " " + kids[0].localName() + " " + kids[1].localName());
    trace("[" + kids[0].namespace().uri + "] [" + kids[1].namespace().uri + "]");
    trace(err(function() new XML("<p:a/>")));
    var q = new XML('<a q:x="1"/>');
    trace(q.attributes()[0].localName() + " [" + q.attributes()[0].namespace().uri + "]");
    trace(err(function() new XML("<a>")));
    trace(err(function() new XML("<a/><b/>")));
    trace(err(function() new XML('<a x="1" x="2"/>')));
    trace(err(function() new XML("<a><![CDATA[x</a>")));
    var t = new XML("<a> x </a>");
    trace(t.children().length() + " [" + t.text()[0].toString() + "]");
    trace(new XML("<a>   </a>").children().length());
    var l = new XMLList(";<a/>;<b/>");
    trace(l.length() + " " + l[0].localName() + " " + l[1].localName());
    trace(err(function() new XML(new XMLList("<a/><b/>"))));
    trace(new XML('<a x="1"><b>t</b><c/></a>').toXMLString());
    XML.prettyPrinting = false;
    trace(new XML('<a x="1"><b>t</b><c/></a>').toXMLString());
    XML.prettyPrinting = true;
    trace(new XML('<a x="&#9;&quot;&gt;">&lt;</a>').toXMLString());
    XML.ignoreProcessingInstructions = false;
    trace(new XML("<a><?p?></a>").toXMLString());
    XML.ignoreProcessingInstructions = true;
    var scoped = new XML('<a xmlns="v"><b/></a>');
    scoped.children()[0].setNamespace(new Namespace("w"));
    trace(scoped.toXMLString());
    var two = new XML("<r><b>1</b><b>2</b></r>");
    untyped two.b = "t";
    trace(two.toXMLString());
    var none = new XML("<r/>");
    untyped none.b = "t";
    trace(none.toXMLString());
    var made = new XML("<r/>");
    untyped made.missing[0] = "t";
    trace(made.toXMLString());
    var pair:XMLList = new XML("<r><b/><b/></r>").children();
    trace(err(function() untyped pair.c = "x"));
    var nested = new XML('<r><b id="1"><b id="2"/></b></r>').descendants("b");
    trace(nested.length() + " " + nested[0].attribute("id") + " " + nested[1].attribute("id"));
    var p = new XML("<p><c/></p>");
    var c = p.children()[0];
    trace(err(function() c.appendChild(p)));
    trace(err(function() c.setName("1a")));
    trace(err(function() pair.nodeKind()));
    trace(err(function() p.child(null)));
    XML.setSettings({prettyIndent: 4.5});
    trace(XML.prettyIndent);
    XML.setSettings({prettyIndent: 4});
    trace(XML.prettyIndent);
    XML.setSettings();
    trace(XML.prettyIndent);
    var gone = new XML('<r a="1"><b/><c/><b/></r>');
    untyped __delete__(gone, "b");
    trace(gone.toXMLString());
    trace(Std.string(new QName("*")) + " " + Std.string(new QName(new Namespace("u"), "x")) + " " + Std.string(new QName(new Namespace(""), "y")));
    var ns = new Namespace("p", "u");
    trace(ns.prefix + " " + ns.uri + " " + err(function() new Namespace("p", "")));
    var mixed = new XML("<a>one<!--c-->two</a>");
    trace(mixed.toString() + " " + mixed.hasSimpleContent() + " " + new XML("<a><b/></a>").hasComplexContent());
    var copy = x.copy();
    trace((copy == x) + " " + x.contains(copy) + " " + (x.children()[0] == copy.children()[0]));
    var ordered = new XML("<r><b/><c/></r>");
    ordered.insertChildBefore(null, new XML("<d/>"));
    ordered.insertChildAfter(null, new XML("<e/>"));
    ordered.prependChild("text");
    XML.prettyPrinting = false;
    trace(ordered.toXMLString());
    trace(new XML("<a><b/>x<c/></a>").elements().length() + " " + ordered.childIndex() + " " + ordered.children()[2].childIndex());
    XML.prettyPrinting = true;
    trace(Reflect.fields(new XML("<a/>")).join(",") + " " + Reflect.fields(new XML("<r><b/><c/></r>").children()).join(","));
    end();
  }

  static function end() {
    trace("end");
  }
}
