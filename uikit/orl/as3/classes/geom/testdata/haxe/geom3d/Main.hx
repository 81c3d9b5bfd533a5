// The 3D geometry classes and Transform as a compiled movie uses them: Matrix3D's units (rawData
// and position in pixels, the stored translation in twips), its exact arithmetic, the blend's
// shorter arc, PerspectiveProjection's defaults and Utils3D's projection, and a sprite's
// transform: matrix, 3D matrix written through, colour, bounds and the concatenated values.
import flash.display.Sprite;
import flash.geom.ColorTransform;
import flash.geom.Matrix;
import flash.geom.Matrix3D;
import flash.geom.PerspectiveProjection;
import flash.geom.Utils3D;
import flash.geom.Vector3D;

class Main {
  static function r(x:Float):Float {
    return Math.round(x * 1e6) / 1e6;
  }

  static function main() {
    var m = new Matrix3D();
    trace("identity", m.rawData.join(","), m.determinant);
    m.position = new Vector3D(1, 2, 3);
    var o = m.transformVector(new Vector3D(0, 0, 0));
    trace("position", m.position.x, m.position.y, m.position.z, o.x, o.y, o.z, m.rawData[12], m.rawData[14]);
    var t = new Matrix3D();
    t.appendTranslation(1, 2, 3);
    trace("appendTranslation", t.position.x, t.position.y, t.position.z);
    var s = new Matrix3D();
    s.appendScale(2, 4, 8);
    trace("scale", s.determinant, s.invert(), s.rawData[0], s.rawData[5], s.rawData[10]);
    var z = new Matrix3D();
    z.appendRotation(90, Vector3D.Z_AXIS, new Vector3D(1, 0, 0));
    var p = z.transformVector(new Vector3D(0, 0, 0));
    trace("pivot", r(p.x), r(p.y), r(p.z));
    var a = new Matrix3D();
    a.appendRotation(10, Vector3D.Z_AXIS);
    var b = new Matrix3D();
    b.appendRotation(350, Vector3D.Z_AXIS);
    b.appendTranslation(100, 0, 0);
    // An instance member here, whatever its receiver: the blend of its first two arguments.
    var receiver:Dynamic = a;
    var half:Matrix3D = receiver.interpolate(a, b, 0.5);
    trace("shorter arc", r(half.rawData[0]), r(half.rawData[1]), r(half.rawData[12]));
    var caught = "none";
    try {
      m.decompose();
    } catch (e:flash.errors.Error) {
      caught = Std.string(e.errorID);
    }
    trace("decompose", caught);

    var pp = new PerspectiveProjection();
    trace("perspective", pp.fieldOfView, pp.focalLength, pp.projectionCenter.x, pp.projectionCenter.y);
    var pm = pp.toMatrix3D();
    trace("toMatrix3D", pm.rawData.join(","));
    var f = new PerspectiveProjection();
    f.focalLength = 250;
    var v = Utils3D.projectVector(f.toMatrix3D(), new Vector3D(10, 20, 500));
    trace("projectVector", v.x, v.y, v.z, v.w);

    var sprite = new Sprite();
    sprite.graphics.beginFill(0xFF0000);
    sprite.graphics.drawRect(0, 0, 10.5, 10.5);
    sprite.graphics.endFill();
    var parent = new Sprite();
    parent.addChild(sprite);
    flash.Lib.current.addChild(parent);
    sprite.transform.matrix = new Matrix(2, 0, 0, 3, 10, 20);
    trace("matrix", sprite.x, sprite.y, sprite.scaleX, sprite.scaleY, sprite.transform.matrix.tx, sprite.transform.matrix.ty);
    sprite.transform.matrix = new Matrix(1, 0, 0, 1, 0, 0);
    var b2 = sprite.transform.pixelBounds;
    trace("pixelBounds", b2.x, b2.y, b2.width, b2.height);
    parent.transform.matrix = new Matrix(2, 0, 0, 2, 5, 6);
    var c = sprite.transform.concatenatedMatrix;
    trace("concatenatedMatrix", c.a, c.d, c.tx, c.ty);
    parent.transform.colorTransform = new ColorTransform(0.5, 1, 1, 1, 10);
    sprite.transform.colorTransform = new ColorTransform(0.5);
    var ct = sprite.transform.concatenatedColorTransform;
    trace("concatenatedColorTransform", ct.redMultiplier, ct.redOffset);
    var m3 = new Matrix3D();
    m3.appendTranslation(10, 0, 0);
    sprite.transform.matrix3D = m3;
    var owned = sprite.transform.matrix3D;
    trace("matrix3D", owned.rawData[12], sprite.x);
    // Pixels on an owned matrix; x, y and z follow the new matrix (z as well as x and y: it reads
    // the geometry record, which the written matrix refreshes).
    owned.appendTranslation(1, 2, 3);
    trace("written through", sprite.x, sprite.y, sprite.z);
    var made = new flash.geom.Transform(sprite);
    trace("script-made", made.matrix3D, made.pixelBounds);
  }
}
