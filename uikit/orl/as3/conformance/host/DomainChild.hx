// A movie LoaderFixtures loads into one application domain or another: it defines DomainThing,
// says it ran, and tries to reach the host through ExternalInterface, which is available to it
// only where its call goes through.
import flash.external.ExternalInterface;

class DomainThing {
  public static function hello():String {
    return "thing";
  }
}

class DomainChild {
  static function main() {
    var answer:Dynamic = ExternalInterface.call("FromChild", 7);
    ExternalInterface.addCallback("childCallback", function() return 1);
    flash.Lib.trace("domain child ran " + DomainThing.hello() + " " + answer + " " + ExternalInterface.available);
  }
}
