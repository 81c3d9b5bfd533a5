// The script side of the dynamic-lookup benchmark: the work the haxe unit suite's profile is made
// of, in a loop the benchmark calls. Fields of anonymous objects read and written by name, the
// same through reflection, a string map, and a text built piece by piece.
class DynamicBench {
  // n turns; a checksum of what the turns computed, the same for every target.
  @:keep static function work(n:Int):Int {
    var sum = 0;
    var map = new haxe.ds.StringMap<Int>();
    for (i in 0...n) {
      var point:Dynamic = {x: i, y: i * 2, label: "p" + (i % 16)};
      point.z = point.x + point.y;
      sum = (sum + point.z + Reflect.field(point, "y")) & 0xFFFFFF;
      Reflect.setField(point, "w", sum & 7);
      sum = (sum + Reflect.field(point, "w") + Reflect.fields(point).length) & 0xFFFFFF;
      var key:String = point.label;
      map.set(key, (map.exists(key) ? map.get(key) : 0) + 1);
      var text = new StringBuf();
      text.add(key);
      text.add(":");
      text.add(i & 255);
      sum = (sum + text.toString().length + key.charCodeAt(1)) & 0xFFFFFF;
    }
    for (k in map.keys()) sum = (sum + map.get(k)) & 0xFFFFFF;
    return sum;
  }

  // haxe's interpreter runs the loop here (haxe -main DynamicBench --interp); the movie leaves it
  // to the benchmark.
  static function main() {
    #if !flash
    trace(work(100000));
    #end
  }
}
