// Materials, effects, textures and images, material binding and effect values: shader kinds,
// colours, values and textures through parameter scopes, transparency modes, image paths, the
// CGFX shader import, and the value writers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <libxml/tree.h>

#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/collada/znx_collada_test_support.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/formats/collada/znx_collada_value_writer.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/shading/znx_binding_table.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_implementation.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

using namespace collada_test;
using namespace ZnxColladaUtils;

ZnxVector3 Rgb(double r, double g, double b) { return ZnxVector3(r, g, b); }

// The tolerance is tight enough that the traced transparency products, such as 0.375, must come
// out exactly up to rounding.
void ExpectColor(const ZnxProperty& property, double r, double g, double b, const char* what) {
  const ZnxVector3 value = property.Get<ZnxVector3>();
  EXPECT_NEAR(value[0], r, 1e-12) << what;
  EXPECT_NEAR(value[1], g, 1e-12) << what;
  EXPECT_NEAR(value[2], b, 1e-12) << what;
}

// Only the first source counts, and a source that is not a file texture gives null.
ZnxFileTexture* TextureOf(const ZnxProperty& property) {
  return property.CountSources() > 0 ? ZnxObjectCast<ZnxFileTexture>(property.GetSource(0)) : nullptr;
}

class ColladaMaterialTest : public ColladaTest {
 protected:
  // Gives null for an unknown node or for an index past the node's material count, so tests can
  // assert on null instead of crashing.
  ZnxSurfaceMaterial* MaterialOf(const char* node, int32_t index) {
    ZnxNode* found = Node(node);
    return found && index < found->GetMaterialCount() ? found->GetMaterial(index) : nullptr;
  }
  // A document with one effect of the given profile_COMMON content bound to the node "n".
  bool ImportEffect(const std::string& common, const std::string& images = "", const std::string& effectExtra = "",
                    const std::string& instanceEffect = "") {
    // The triangles use symbol "m", which the node's instance_material binds to "#mat", so the
    // effect's material becomes material 0 of node "n".
    const std::string triangle = "<triangles count=\"1\" material=\"m\"><input semantic=\"VERTEX\" "
                                 "source=\"#g-vertices\" offset=\"0\"/><p>0 1 2</p></triangles>";
    // The extra strings are spliced into fixed places: images before the effects, effectExtra
    // inside the effect after profile_COMMON, and instanceEffect inside instance_effect, where
    // setparams go.
    return Import(Document(
        images + "<library_effects><effect id=\"e\" name=\"effect\"><profile_COMMON>" + common +
            "</profile_COMMON>" + effectExtra + "</effect></library_effects>"
            "<library_materials><material id=\"mat\" name=\"mat\"><instance_effect url=\"#e\">" + instanceEffect +
            "</instance_effect></material></library_materials>" +
            Geometries(Geometry("g", "0 0 0 1 0 0 0 1 0", 3, triangle)),
        "<node id=\"n\"><instance_geometry url=\"#g\"><bind_material><technique_common>"
        "<instance_material symbol=\"m\" target=\"#mat\"/></technique_common></bind_material>"
        "</instance_geometry></node>"));
  }
  ZnxSurfaceMaterial* Material() { return MaterialOf("n", 0); }
};

TEST_F(ColladaMaterialTest, BlinnWithEveryParameterSharedByTwoMaterials) {
  ASSERT_TRUE(ImportFixture("effects.dae")) << mStatusText;
  auto* material = ZnxObjectCast<ZnxSurfacePhong>(MaterialOf("one", 0));
  ASSERT_NE(material, nullptr);
  EXPECT_TRUE(HasDetail("Warning: A <material> element with type \"blinn\" is converted to Phong material."));
  // One SDK material for the effect, named after the material read last.
  EXPECT_EQ(MaterialOf("two", 0), material);
  EXPECT_STREQ(material->GetName(), "second");
  EXPECT_STREQ(material->FindProperty("COLLADA_ID").Get<ZnxString>().CStr(), "second");
  ExpectColor(material->EmissiveColor, 0.1, 0.1, 0.1, "emission");
  ExpectColor(material->AmbientColor, 0.2, 0.2, 0.2, "ambient");
  ExpectColor(material->SpecularColor, 0.5, 0.5, 0.5, "specular");
  ExpectColor(material->ReflectionColor, 0.3, 0.3, 0.3, "reflective");
  // No factor is given in the fixture, so each one must read 1.
  for (const ZnxProperty* factor : {&material->EmissiveFactor, &material->AmbientFactor, &material->DiffuseFactor,
                                    &material->SpecularFactor}) {
    EXPECT_EQ(factor->Get<double>(), 1.0) << factor->GetName();
  }
  EXPECT_EQ(material->ShininessExponent.Get<double>(), 20.0);
  EXPECT_EQ(material->ReflectionFactor.Get<double>(), 0.5);
  // A_ONE with alpha 0.25 and transparency 0.5: (1 - 0.25) × (1 - 0.5) in each channel.
  ExpectColor(material->TransparentColor, 0.375, 0.375, 0.375, "transparent");
  EXPECT_EQ(material->TransparencyFactor.Get<double>(), 1.0);

  // The diffuse texture, through the sampler and surface parameters, with the PRUV settings.
  ZnxFileTexture* wood = TextureOf(material->DiffuseColor);
  ASSERT_NE(wood, nullptr);
  EXPECT_STREQ(wood->GetName(), "wood-image");
  EXPECT_EQ(wood->GetWrapModeU(), ZnxTexture::eClamp);
  EXPECT_EQ(wood->GetWrapModeV(), ZnxTexture::eRepeat);
  EXPECT_EQ(wood->GetBlendMode(), ZnxTexture::eAdditive);
  EXPECT_EQ(wood->GetMaterialUse(), ZnxFileTexture::eModelMaterial);
  // "file:///C|/maps/my%20wood.png" is a drive path: kept as the relative name, looked for by
  // its file name in the document's folder.
  EXPECT_STREQ(wood->GetRelativeFileName(), "C:/maps/my wood.png");
  // The full file name drops the drive folder and joins the bare file name to the test data
  // folder.
  EXPECT_EQ(std::string(wood->GetFileName()), std::string(VISTREL_TESTDATA_DIR) + "/my wood.png");
  ZnxObjectFilterRef textures = ZnxObjectFilter::OfClass(ZnxFileTexture::ClassId);
  // This counts every file texture in the scene after the whole fixture has been imported.
  EXPECT_EQ(mScene->GetMemberCount(textures.Get()), 2);
}

TEST_F(ColladaMaterialTest, TransparencyParametersLambertAndBinding) {
  ASSERT_TRUE(ImportFixture("effects.dae")) << mStatusText;
  // RGB_ZERO, colour (0.2, 0.4, 0.6), no transparency number.
  auto* rgb = ZnxObjectCast<ZnxSurfacePhong>(MaterialOf("one", 1));
  ASSERT_NE(rgb, nullptr);
  EXPECT_STREQ(rgb->GetName(), "rgb");
  // With no transparency number, the factor stays 1, so the RGB_ZERO colour is stored unchanged.
  ExpectColor(rgb->TransparentColor, 0.2, 0.4, 0.6, "RGB_ZERO");
  // The instance_effect's setparam wins over the newparam of the same name.
  auto* param = ZnxObjectCast<ZnxSurfacePhong>(MaterialOf("two", 1));
  ASSERT_NE(param, nullptr);
  ExpectColor(param->DiffuseColor, 0.9, 0.8, 0.7, "setparam");
  EXPECT_EQ(param->ShininessExponent.Get<double>(), 5.0);
  // A Lambert, whose texture names its image directly.
  ZnxSurfaceMaterial* matte = MaterialOf("three", 0);
  ASSERT_NE(matte, nullptr);
  EXPECT_TRUE(matte->GetClassId().Is(ZnxSurfaceLambert::ClassId));
  EXPECT_FALSE(matte->GetClassId().Is(ZnxSurfacePhong::ClassId));
  ZnxFileTexture* local = TextureOf(static_cast<ZnxSurfaceLambert*>(matte)->DiffuseColor);
  ASSERT_NE(local, nullptr);
  EXPECT_STREQ(local->GetRelativeFileName(), "textures/local.png");
  EXPECT_EQ(std::string(local->GetFileName()), std::string(VISTREL_TESTDATA_DIR) + "/textures/local.png");
  // Primitives take their material by the position of their symbol.
  ZnxMesh* mesh = Node("one")->GetMesh();
  ASSERT_NE(mesh, nullptr);
  ZnxLayerElement* materials = mesh->GetLayer(0)->GetMaterials();
  ASSERT_NE(materials, nullptr);
  // The first primitive's symbol is bound first, so its index is 0.
  EXPECT_EQ(materials->GetIndexArray()->GetAt(0), 0);
  EXPECT_EQ(materials->GetIndexArray()->GetAt(1), 1);
}

TEST_F(ColladaMaterialTest, ShaderImportBecomesAnImplementation) {
  ASSERT_TRUE(ImportFixture("effects.dae")) << mStatusText;
  // The second material of node "three" comes from an effect with a CGFX shader import rather than
  // a common-profile shader.
  ZnxSurfaceMaterial* glow = MaterialOf("three", 1);
  ASSERT_NE(glow, nullptr);
  EXPECT_STREQ(glow->GetName(), "glow");
  EXPECT_FALSE(glow->GetClassId().Is(ZnxSurfaceLambert::ClassId));
  auto* implementation = ZnxObjectCast<ZnxImplementation>(glow->GetPreferredImplementation());
  ASSERT_NE(implementation, nullptr);
  EXPECT_STREQ(implementation->GetName(), "glow_Implementation");
  EXPECT_EQ(implementation->RenderAPI.Get<ZnxString>(), "OpenGL");
  EXPECT_EQ(implementation->RenderAPIVersion.Get<ZnxString>(), "1.5");
  EXPECT_EQ(implementation->ShaderLanguage.Get<ZnxString>(), "CGFX");
  EXPECT_EQ(implementation->ShaderLanguageVersion.Get<ZnxString>(), "1.5");
  EXPECT_EQ(implementation->RootBindingName.Get<ZnxString>(), "root");
  // The root binding table points at the shader file, resolved against the test data folder.
  ZnxBindingTable* table = implementation->GetRootTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->TargetName.Get<ZnxString>(), "root");
  EXPECT_EQ(table->TargetType.Get<ZnxString>(), "shader");
  EXPECT_EQ(std::string(table->DescRelativeURL.Get<ZnxString>().CStr()),
            std::string(VISTREL_TESTDATA_DIR) + "/shaders/glow.cgfx");
  // Each shader parameter makes one entry, with its source and destination names equal.
  ASSERT_EQ(table->GetEntryCount(), 2u);
  EXPECT_STREQ(table->GetEntry(0).GetSource(), "glowColor");
  EXPECT_STREQ(table->GetEntry(0).GetDestination(), "glowColor");
  EXPECT_STREQ(table->GetEntry(1).GetSource(), "glowPower");
  EXPECT_EQ(glow->FindProperty("glowColor").Get<ZnxVector3>(), Rgb(1.0, 0.5, 0.0));
  EXPECT_EQ(glow->FindProperty("glowPower").Get<float>(), 2.0f);
  // Type code 11 is what the property made for a "float" value carries, so glowPower must not be
  // stored as a double.
  EXPECT_EQ(glow->FindProperty("glowPower").GetPropertyDataType().GetType(), 11);
}

TEST_F(ColladaMaterialTest, TransparencyModes) {
  struct Row {
    const char* shader;
    bool changed;
    ZnxVector3 color;
    const char* warning;
  };
  // Worked rows: transparency 0.25 alone under the default A_ONE gives (1 − 0.25) = 0.75 grey.
  // RGB_ONE with (0.2, 0.4, 0.6) and 0.5 gives (0.8, 0.6, 0.4) × 0.5. A_ZERO with alpha 0.5 and
  // 0.5 gives 0.25. A lower-case mode and a texture-only transparent change nothing and log a
  // warning.
  const Row rows[] = {
      {"<phong><transparency><float>0.25</float></transparency></phong>", true, Rgb(0.75, 0.75, 0.75), nullptr},
      {"<phong><transparent opaque=\"RGB_ONE\"><color>0.2 0.4 0.6 1</color></transparent>"
       "<transparency><float>0.5</float></transparency></phong>",
       true, Rgb(0.4, 0.3, 0.2), nullptr},
      {"<phong><transparent opaque=\"A_ZERO\"><color>0.2 0.4 0.6 0.5</color></transparent>"
       "<transparency><float>0.5</float></transparency></phong>",
       true, Rgb(0.25, 0.25, 0.25), nullptr},
      {"<phong><transparent opaque=\"a_one\"><color>0 0 0 0.5</color></transparent></phong>", false, Rgb(0, 0, 0),
       "Warning: Invalid opaque mode \"a_one\""},
      {"<phong><transparent><texture texture=\"img\" texcoord=\"UV0\"/></transparent></phong>", false, Rgb(0, 0, 0),
       "Warning: Unsupported opaque mode for transparent texture: \"A_ONE\""},
  };
  const std::string image = "<library_images><image id=\"img\"><init_from>a.png</init_from></image></library_images>";
  for (const Row& row : rows) {
    // Each row needs a fresh scene and log, so the fixture is torn down and set up again before
    // each import.
    TearDown();
    SetUp();
    // Each shader is wrapped in a technique, and the image library is supplied so that the texture
    // row can find "img".
    ASSERT_TRUE(ImportEffect(std::string("<technique sid=\"t\">") + row.shader + "</technique>", image)) << row.shader;
    auto* material = ZnxObjectCast<ZnxSurfacePhong>(Material());
    ASSERT_NE(material, nullptr) << row.shader;
    // Changed rows always store factor 1, with the scaling already inside the colour.
    if (row.changed) {
      ExpectColor(material->TransparentColor, row.color[0], row.color[1], row.color[2], row.shader);
      EXPECT_EQ(material->TransparencyFactor.Get<double>(), 1.0) << row.shader;
    } else {
      // The new material's own values stay.
      ExpectColor(material->TransparentColor, 0.0, 0.0, 0.0, row.shader);
    }
    // Only rows with an expected warning check the log; the others may log nothing at all.
    if (row.warning) {
      EXPECT_TRUE(HasDetail(row.warning)) << row.shader;
    }
  }
  // The texture of "transparent" is connected to the transparent colour.
  auto* material = ZnxObjectCast<ZnxSurfacePhong>(Material());
  ASSERT_NE(TextureOf(material->TransparentColor), nullptr);
}

TEST_F(ColladaMaterialTest, ShaderKindsAndUnsupportedParameters) {
  // An element name of another case is still a Lambert; Lambert has no specular or shininess.
  ASSERT_TRUE(ImportEffect("<technique sid=\"t\"><asset/><Lambert><specular><color>1 1 1 1</color></specular>"
                           "<shininess><float>3</float></shininess><glow/><diffuse><color>0.5 0.25 1 1</color>"
                           "</diffuse></Lambert></technique>"));
  ZnxSurfaceMaterial* material = Material();
  ASSERT_NE(material, nullptr);
  EXPECT_TRUE(material->GetClassId().Is(ZnxSurfaceLambert::ClassId));
  EXPECT_FALSE(material->GetClassId().Is(ZnxSurfacePhong::ClassId));
  // The material takes its name from the material element, "mat", not from the effect's name.
  EXPECT_STREQ(material->GetName(), "mat");
  ExpectColor(static_cast<ZnxSurfaceLambert*>(material)->DiffuseColor, 0.5, 0.25, 1.0, "diffuse");
  EXPECT_TRUE(HasDetail("Warning: Material parameter not supported: specular"));
  EXPECT_TRUE(HasDetail("Warning: Material parameter not supported: shininess"));
  EXPECT_TRUE(HasDetail("Warning: Material parameter not supported: glow"));

  // "constant" is read as Phong; an effect without a shader gives no material.
  TearDown();
  SetUp();
  ASSERT_TRUE(ImportEffect("<technique sid=\"t\"><constant/></technique>"));
  EXPECT_NE(ZnxObjectCast<ZnxSurfacePhong>(Material()), nullptr);
  EXPECT_TRUE(HasDetail("Warning: A <material> element with type \"constant\" is converted to Phong material."));
  TearDown();
  SetUp();
  // A technique with no shader child leaves the node with no material, so Material() is null.
  ASSERT_TRUE(ImportEffect("<technique sid=\"t\"/>"));
  EXPECT_EQ(Material(), nullptr);
}

TEST_F(ColladaMaterialTest, BindingSkipsWhatIsNoMaterial) {
  // The primitive uses "b", the last symbol, so its index depends on the earlier bindings being
  // skipped.
  const std::string triangle = "<triangles count=\"1\" material=\"b\"><input semantic=\"VERTEX\" "
                               "source=\"#g-vertices\" offset=\"0\"/><p>0 1 2</p></triangles>";
  ASSERT_TRUE(Import(Document(
      "<library_effects><effect id=\"e\"><profile_COMMON><technique sid=\"t\"><phong/></technique></profile_COMMON>"
      "</effect></library_effects><library_materials><material id=\"m\"><instance_effect url=\"#e\"/></material>"
      "<material id=\"lost\"/></library_materials>" +
          Geometries(Geometry("g", "0 0 0 1 0 0 0 1 0", 3, triangle)),
      "<node id=\"n\"><instance_geometry url=\"#g\"><bind_material><technique_common>"
      "<instance_material symbol=\"a\" target=\"#missing\"/><instance_material symbol=\"x\" target=\"#lost\"/>"
      "<instance_material symbol=\"b\" target=\"#m\"/></technique_common></bind_material></instance_geometry></node>")));
  // "#missing" names no material and "lost" has no instance_effect; both are logged and neither
  // takes a place.
  EXPECT_TRUE(HasDetail("ERROR: No <material> element with ID \"missing\" exists."));
  EXPECT_TRUE(HasDetail("ERROR: No <instance_effect> element found for the <material> element with ID \"lost\""));
  ZnxNode* node = Node("n");
  // Only "m" survives, so the node has one material.
  ASSERT_EQ(node->GetMaterialCount(), 1);
  EXPECT_STREQ(node->GetMaterial(0)->GetName(), "m");
  // The one symbol bound is the first: the primitive's material index is 0.
  ZnxLayerElement* materials = node->GetMesh()->GetLayer(0)->GetMaterials();
  ASSERT_NE(materials, nullptr);
  // Because "b" is the only symbol kept, it sits at position 0 and the primitive's index is 0.
  EXPECT_EQ(materials->GetIndexArray()->GetAt(0), 0);
}

TEST_F(ColladaMaterialTest, TextureSettingsAndImageErrors) {
  const std::string images =
      "<library_images><image id=\"img\"><init_from>a.png</init_from></image><image id=\"blank\"/></library_images>";
  // Emission names an image without init_from, diffuse names a good image with PRUV settings, and
  // specular names no image at all.
  ASSERT_TRUE(ImportEffect(
      "<technique sid=\"t\"><phong><emission><texture texture=\"blank\" texcoord=\"UV0\"/></emission>"
      "<diffuse><texture texture=\"img\" texcoord=\"UV0\"><extra><technique profile=\"PRUV\">"
      "<blend_mode>multiply</blend_mode><filter>linear</filter></technique></extra></texture></diffuse>"
      "<specular><texture texture=\"nowhere\" texcoord=\"UV0\"/></specular></phong></technique>",
      images));
  auto* material = ZnxObjectCast<ZnxSurfacePhong>(Material());
  ASSERT_NE(material, nullptr);
  ZnxFileTexture* texture = TextureOf(material->DiffuseColor);
  ASSERT_NE(texture, nullptr);
  // The unrecognised "multiply" leaves the blend mode at eAdditive.
  EXPECT_EQ(texture->GetBlendMode(), ZnxTexture::eAdditive);
  // No wrap setting is given, so U reads eRepeat.
  EXPECT_EQ(texture->GetWrapModeU(), ZnxTexture::eRepeat);
  EXPECT_TRUE(HasDetail("Warning: Texture blend mode not recognized: multiply"));
  // "filter" is not a supported texture setting; it is logged and ignored.
  EXPECT_TRUE(HasDetail("Warning: This texture parameter not supported: filter"));
  EXPECT_TRUE(HasDetail("ERROR: Image blank has no input file."));
  EXPECT_TRUE(HasDetail("ERROR: No <image> element with ID \"nowhere\" exists."));
  // An image with no input file gives no texture to connect.
  EXPECT_EQ(TextureOf(material->EmissiveColor), nullptr);
}

TEST_F(ColladaMaterialTest, NewParameterValuesBecomeTypedProperties) {
  const std::string images =
      "<library_images><image id=\"img\"><init_from>a.png</init_from></image></library_images>";
  // The import extra supplies an absolute shader URL, which the implementation keeps as written.
  const std::string extra =
      "<extra type=\"import\"><technique profile=\"NVIDIA_FXCOMPOSER\"><import url=\"/abs/fx.cgfx\"/></technique></extra>";
  // Each setparam holds one value kind. The bool is there to show that an unhandled kind makes no
  // property.
  const std::string values =
      "<setparam ref=\"count\"><int>-7</int></setparam>"
      "<setparam ref=\"place\"><float4x4>1 0 0 5 0 1 0 6 0 0 1 7 0 0 0 1</float4x4></setparam>"
      "<setparam ref=\"label\"><string>first second</string></setparam>"
      "<setparam ref=\"map\"><surface type=\"2D\"><init_from>img</init_from></surface></setparam>"
      "<setparam ref=\"odd\"><bool>TRUE</bool></setparam>";
  // The values go inside instance_effect, where the material's setparams are read from.
  ASSERT_TRUE(ImportEffect("<technique sid=\"t\"><phong/></technique>", images, extra, values));
  ZnxSurfaceMaterial* material = Material();
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->FindProperty("count").Get<int32_t>(), -7);
  // Type code 10 is what the property made for an "int" value carries.
  EXPECT_EQ(material->FindProperty("count").GetPropertyDataType().GetType(), 10);
  // COLLADA's row-major matrix becomes the SDK's form, the translation in row 3.
  const ZnxMatrix place = material->FindProperty("place").Get<ZnxMatrix>();
  // The row-major values 5, 6 and 7 in the last column must end up in row 3.
  EXPECT_EQ(place[3][0], 5.0);
  EXPECT_EQ(place[3][2], 7.0);
  // Only the first whitespace-separated token of a string value is stored.
  EXPECT_EQ(material->FindProperty("label").Get<ZnxString>(), "first");
  ZnxProperty map = material->FindProperty("map");
  ASSERT_TRUE(map.IsValid());
  // The surface property is connected to the file texture of image "img".
  EXPECT_NE(TextureOf(map), nullptr);
  // The bool value creates no property at all, so the lookup gives an invalid property.
  EXPECT_FALSE(material->FindProperty("odd").IsValid());
  auto* implementation = ZnxObjectCast<ZnxImplementation>(material->GetPreferredImplementation());
  ASSERT_NE(implementation, nullptr);
  // The absolute URL from the import extra is stored unchanged.
  EXPECT_EQ(implementation->GetRootTable()->DescAbsoluteURL.Get<ZnxString>(), "/abs/fx.cgfx");
  // Every value child makes an entry, the one without a property included.
  EXPECT_EQ(implementation->GetRootTable()->GetEntryCount(), 5u);
}

TEST(ColladaImagePathTest, UrisBecomeLocalPaths) {
  struct Row {
    const char* uri;
    const char* file;
    const char* relative;
    bool refused;
  };
  // Drive paths keep the drive form as the relative name, but their file is looked for by file
  // name in the document folder. Plain absolute paths are kept as they are. Dot segments are
  // collapsed and percent escapes decoded. Server shares, web URLs and paths under /dev and /proc
  // are refused and fall back to the bare file name in the document folder.
  const Row rows[] = {
      {"file:///C|/maps/my%20wood.png", "/doc/my wood.png", "C:/maps/my wood.png", false},
      {"file:///C:/maps/a.png", "/doc/a.png", "C:/maps/a.png", false},
      {"C:\\maps\\b.png", "/doc/b.png", "C:/maps/b.png", false},
      {"file:///home/user/c.png", "/home/user/c.png", "/home/user/c.png", false},
      {"file://localhost/home/user/d.png", "/home/user/d.png", "/home/user/d.png", false},
      {"textures/../e.png", "/doc/e.png", "e.png", false},
      {"./f%2Epng", "/doc/f.png", "f.png", false},
      {"file://server/share/g.png", "/doc/g.png", "g.png", true},
      {"\\\\server\\share\\h.png", "/doc/h.png", "h.png", true},
      {"//server/share/i.png", "/doc/i.png", "i.png", true},
      {"http://example.com/j.png", "/doc/j.png", "j.png", true},
      {"/dev/zero", "/doc/zero", "zero", true},
      {"/proc/self/environ", "/doc/environ", "environ", true},
  };
  for (const Row& row : rows) {
    // The base folder ends with a slash, and each resolved file name is that base joined to a bare
    // file name.
    const ZnxColladaImagePath path = ResolveImagePath(row.uri, "/doc/");
    EXPECT_STREQ(path.mFileName.CStr(), row.file) << row.uri;
    EXPECT_STREQ(path.mRelativeFileName.CStr(), row.relative) << row.uri;
    // The refused flag is checked separately, since a refused path still gets a file name.
    EXPECT_EQ(path.mRefused, row.refused) << row.uri;
  }
}

TEST(ColladaValueWriterTest, EffectValues) {
  // The writers need a parent node, so a one-element document is built and freed at the end.
  xmlDocPtr document = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  xmlNodePtr phong = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("phong"));
  xmlDocSetRootElement(document, phong);
  // The vector overload writes alpha as 1 whatever its fourth component is: 0.0 here becomes
  // 1.000000.
  EXPECT_EQ(ToXml(WriteColorValue(phong, "diffuse", ZnxVector4(0.5, 0.5, 0.5, 0.0))),
            "<diffuse><color sid=\"diffuse\">0.500000 0.500000 0.500000 1.000000</color></diffuse>");
  // The four-number overload writes the alpha it is given.
  EXPECT_EQ(ToXml(WriteColorValue(phong, "ambient", 0.1, 0.2, 0.3, 0.4)),
            "<ambient><color sid=\"ambient\">0.100000 0.200000 0.300000 0.400000</color></ambient>");
  EXPECT_EQ(ToXml(WriteFloatValue(phong, "shininess", 20.0)),
            "<shininess><float sid=\"shininess\">20.000000</float></shininess>");
  // Only the first three components are written; the 9.0 is dropped.
  EXPECT_EQ(ToXml(WriteFloat3Value(phong, "offset", ZnxVector4(1.0, -2.0, 0.25, 9.0))),
            "<offset><float3 sid=\"offset\">1.000000 -2.000000 0.250000</float3></offset>");
  // A bool writes TRUE or FALSE followed by a type child.
  EXPECT_EQ(ToXml(WriteBoolValue(phong, "double_sided", false)),
            "<double_sided sid=\"double_sided\">FALSE<type>bool</type></double_sided>");
  // The text is escaped, and when a child name is given, the child repeats the same text.
  EXPECT_EQ(ToXml(WriteTextValue(phong, "mode", "A&B", "value")),
            "<mode sid=\"mode\">A&amp;B<value>A&amp;B</value></mode>");
  // Without a child name, only the text is written.
  EXPECT_EQ(ToXml(WriteTextValue(phong, "plain", "x")), "<plain sid=\"plain\">x</plain>");
  xmlFreeDoc(document);
}

}  // namespace
