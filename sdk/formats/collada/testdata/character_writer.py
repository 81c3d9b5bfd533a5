#!/usr/bin/python3
"""Writes character.dae: a square column of 13 rings skinned to a chain of three joints that bend
over a two-second clip, with a Phong material, a camera and a light. The fixture of the skinned,
animated import (the viewer, the round trip through the native writer, the independent tools).

  python3 character_writer.py > character.dae
"""

RINGS = 13
SIDE = [(-0.25, -0.25), (0.25, -0.25), (0.25, 0.25), (-0.25, 0.25)]


def numbers(values):
    return " ".join(("%g" % v) for v in values)


def source(ident, values, count, params, array="float_array", stride=None):
    stride = stride or len(params)
    types = "".join('<param name="%s" type="%s"/>' % p for p in params)
    return ('<source id="%s"><%s id="%s-array" count="%d">%s</%s><technique_common>'
            '<accessor source="#%s-array" count="%d" stride="%d">%s</accessor>'
            '</technique_common></source>\n' % (ident, array, ident, count * stride, values, array,
                                                  ident, count, stride, types))


def main():
    points = []
    for ring in range(RINGS):
        y = ring * 0.25
        for x, z in SIDE:
            points += [x, y, z]
    polygons = []
    for ring in range(RINGS - 1):
        for side in range(4):
            a = ring * 4 + side
            b = ring * 4 + (side + 1) % 4
            polygons.append([a, b, b + 4, a + 4])
    polygons.append([3, 2, 1, 0])
    top = (RINGS - 1) * 4
    polygons.append([top, top + 1, top + 2, top + 3])

    # Weights: a tent between neighbouring joints, by height.
    weights = []
    vcount = []
    v = []
    for ring in range(RINGS):
        f = min(max(ring * 0.25 - 0.5, 0.0), 2.0)
        joint = min(int(f), 1)
        t = f - joint
        for _ in SIDE:
            pairs = [(joint, 1.0 - t), (joint + 1, t)]
            pairs = [p for p in pairs if p[1] > 0.0]
            vcount.append(len(pairs))
            for j, w in pairs:
                v += [j, len(weights)]
                weights.append(w)

    xyz = [("X", "float"), ("Y", "float"), ("Z", "float")]
    out = []
    out.append('<?xml version="1.0" encoding="utf-8"?>\n')
    out.append('<!-- Written by character_writer.py: a skinned column of three joints that bend over the'
               ' clip "wave", with a Phong material, a camera and a light. -->\n')
    out.append('<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">\n')
    out.append('<asset><created>2024-01-01T00:00:00Z</created><modified>2024-01-01T00:00:00Z</modified>'
               '<unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>\n')
    out.append('<library_cameras><camera id="view" name="view"><optics><technique_common><perspective>'
               '<yfov>40</yfov><aspect_ratio>1.333333</aspect_ratio><znear>0.1</znear><zfar>100</zfar>'
               '</perspective></technique_common></optics></camera></library_cameras>\n')
    out.append('<library_lights><light id="key" name="key"><technique_common><directional>'
               '<color>1 1 1</color></directional></technique_common></light></library_lights>\n')
    out.append('<library_effects><effect id="red-effect" name="red-effect"><profile_COMMON>'
               '<technique sid="common"><phong><ambient><color>0.1 0.1 0.1 1</color></ambient>'
               '<diffuse><color>0.8 0.2 0.2 1</color></diffuse><specular><color>0.5 0.5 0.5 1</color>'
               '</specular><shininess><float>20</float></shininess></phong></technique>'
               '</profile_COMMON></effect></library_effects>\n')
    out.append('<library_materials><material id="red" name="red"><instance_effect url="#red-effect"/>'
               '</material></library_materials>\n')
    out.append('<library_geometries><geometry id="column" name="column"><mesh>\n')
    out.append(source("column-positions", numbers(points), len(points) // 3, xyz))
    out.append('<vertices id="column-vertices"><input semantic="POSITION" source="#column-positions"/>'
               '</vertices>\n')
    out.append('<polylist count="%d" material="skin"><input semantic="VERTEX" source="#column-vertices"'
               ' offset="0"/><vcount>%s</vcount><p>%s</p></polylist>\n'
               % (len(polygons), numbers(len(p) for p in polygons),
                  numbers(i for p in polygons for i in p)))
    out.append('</mesh></geometry></library_geometries>\n')
    out.append('<library_controllers><controller id="column-skin" name="column-skin">'
               '<skin source="#column">\n')
    out.append('<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>\n')
    out.append(source("column-joints", "root mid tip", 3, [("JOINT", "name")], "Name_array"))
    binds = [0, 1, 2]
    out.append(source("column-bind", " ".join("1 0 0 0 0 1 0 %g 0 0 1 0 0 0 0 1" % -y for y in binds),
                      3, [("TRANSFORM", "float4x4")], stride=16))
    out.append(source("column-weights", numbers(weights), len(weights), [("WEIGHT", "float")]))
    out.append('<joints><input semantic="JOINT" source="#column-joints"/>'
               '<input semantic="INV_BIND_MATRIX" source="#column-bind"/></joints>\n')
    out.append('<vertex_weights count="%d"><input semantic="JOINT" source="#column-joints" offset="0"/>'
               '<input semantic="WEIGHT" source="#column-weights" offset="1"/><vcount>%s</vcount>'
               '<v>%s</v></vertex_weights>\n' % (len(vcount), numbers(vcount), numbers(v)))
    out.append('</skin></controller></library_controllers>\n')

    out.append('<library_animations>\n')
    for joint, angle in (("mid", 45), ("tip", 60)):
        ident = joint + "-bend"
        out.append('<animation id="%s">\n' % ident)
        out.append(source(ident + "-input", "0 1 2", 3, [("TIME", "float")]))
        out.append(source(ident + "-output", "0 %d 0" % angle, 3, [("ANGLE", "float")]))
        out.append(source(ident + "-interpolation", "LINEAR LINEAR LINEAR", 3,
                          [("INTERPOLATION", "name")], "Name_array"))
        out.append('<sampler id="%s-sampler"><input semantic="INPUT" source="#%s-input"/>'
                   '<input semantic="OUTPUT" source="#%s-output"/><input semantic="INTERPOLATION"'
                   ' source="#%s-interpolation"/></sampler>\n' % (ident, ident, ident, ident))
        out.append('<channel source="#%s-sampler" target="%s/rotateZ.ANGLE"/>\n' % (ident, joint))
        out.append('</animation>\n')
    out.append('</library_animations>\n')
    out.append('<library_animation_clips><animation_clip id="wave" start="0" end="2">'
               '<instance_animation url="#mid-bend"/><instance_animation url="#tip-bend"/>'
               '</animation_clip></library_animation_clips>\n')

    out.append('<library_visual_scenes><visual_scene id="scene">\n')
    out.append('<node id="root" name="root" sid="root" type="JOINT"><rotate sid="rotateZ">0 0 1 0</rotate>'
               '<node id="mid" name="mid" sid="mid" type="JOINT"><translate sid="translate">0 1 0</translate>'
               '<rotate sid="rotateZ">0 0 1 0</rotate>'
               '<node id="tip" name="tip" sid="tip" type="JOINT"><translate sid="translate">0 1 0</translate>'
               '<rotate sid="rotateZ">0 0 1 0</rotate></node></node></node>\n')
    out.append('<node id="column-node" name="column-node"><instance_controller url="#column-skin">'
               '<skeleton>#root</skeleton><bind_material><technique_common>'
               '<instance_material symbol="skin" target="#red"/></technique_common></bind_material>'
               '</instance_controller></node>\n')
    out.append('<node id="view-node" name="view-node"><translate sid="translate">0 1.5 7</translate>'
               '<instance_camera url="#view"/></node>\n')
    out.append('<node id="key-node" name="key-node"><rotate sid="rotateY">0 1 0 30</rotate>'
               '<rotate sid="rotateX">1 0 0 -45</rotate><instance_light url="#key"/></node>\n')
    out.append('</visual_scene></library_visual_scenes>\n')
    out.append('<scene><instance_visual_scene url="#scene"/></scene>\n</COLLADA>\n')
    print("".join(out), end="")


if __name__ == "__main__":
    main()
