// Type tests and casts: Std.isOfType over basic types, classes and interfaces (the deprecated
// Std.is is an inline alias of it, so compiles to the same code); checked casts that fail;
// unchecked casts; Std.downcast; classes by name; and the run-time type of a value.
interface Walker {
  function walk():String;
}

class Animal {
  public var name:String;

  public function new(name:String) {
    this.name = name;
  }

  public function sound():String {
    return "...";
  }
}

class Dog extends Animal implements Walker {
  public function new(name:String) {
    super(name);
  }

  override public function sound():String {
    return "woof";
  }

  public function walk():String {
    return name + " walks";
  }

  public function fetch():String {
    return name + " fetches";
  }
}

class Cat extends Animal {
  override public function sound():String {
    return "meow";
  }
}

class Casts {
  static function kind(v:Dynamic):String {
    return switch (Type.typeof(v)) {
      case TNull: "null";
      case TInt: "int";
      case TFloat: "float";
      case TBool: "bool";
      case TObject: "object";
      case TFunction: "function";
      case TClass(c): "class " + Type.getClassName(c);
      case TEnum(e): "enum " + Type.getEnumName(e);
      case TUnknown: "unknown";
    }
  }

  static function main() {
    var rex = new Dog("rex");
    var tom = new Cat("tom");
    var animals:Array<Animal> = [rex, tom];
    trace(Std.isOfType(rex, Dog) + " " + Std.isOfType(rex, Animal) + " " + Std.isOfType(rex, Walker));
    trace(Std.isOfType(tom, Dog) + " " + Std.isOfType(tom, Animal) + " " + Std.isOfType(tom, Walker));
    trace(Std.isOfType(null, Animal) + " " + Std.isOfType(rex, Cat));
    trace(Std.isOfType(5, Int) + " " + Std.isOfType(5, Float) + " " + Std.isOfType(5.5, Int) + " " + Std.isOfType(5.5, Float));
    trace(Std.isOfType("s", String) + " " + Std.isOfType(5, String) + " " + Std.isOfType(true, Bool) + " " + Std.isOfType(0, Bool));
    trace(Std.isOfType([1], Array) + " " + Std.isOfType("arr", Array) + " " + Std.isOfType(rex, Dynamic));

    for (a in animals) {
      if (Std.isOfType(a, Dog)) {
        var d:Dog = cast a;
        trace(d.fetch());
      } else {
        trace(a.name + " says " + a.sound());
      }
    }
    var down = Std.downcast(animals[0], Dog);
    trace(down != null ? down.walk() : "no dog");
    trace(Std.downcast(animals[1], Dog) == null);
    var w:Walker = Std.downcast(animals[0], Dog);
    trace(w.walk());

    var checked = cast(animals[0], Dog);
    trace(checked.fetch());
    try {
      var wrong = cast(animals[1], Dog);
      trace("no error " + wrong.name);
    } catch (e:Dynamic) {
      trace("cast failed");
    }
    var unknown:Dynamic = rex;
    var typed:Animal = unknown;
    trace(typed.sound());
    var asWalker:Walker = cast unknown;
    trace(asWalker.walk());

    trace(Type.getClassName(Type.getClass(rex)) + " " + Type.getClassName(Type.getSuperClass(Dog)));
    trace(Type.getSuperClass(Animal) == null);
    trace(Type.getClass(tom) == Cat);
    var made = Type.createInstance(Dog, ["fido"]);
    trace(made.walk() + " " + Std.isOfType(made, Dog));
    var byName = Type.resolveClass("Cat");
    trace(byName == Cat);
    trace(Type.resolveClass("NoSuchClass") == null);

    trace(kind(null) + "|" + kind(3) + "|" + kind(3.25) + "|" + kind(false));
    trace(kind({a: 1}) + "|" + kind(kind) + "|" + kind(rex) + "|" + kind("s"));
    trace(kind(Type.ValueType.TInt) + "|" + kind([1, 2]));
    var i:Int = cast 7.0;
    trace(i + 1);
    var f:Float = 3;
    trace(f / 2);
    trace(Std.int(f) + 0);
    trace("end");
  }
}
