/*
 * Turns one XML description file into a shading implementation object.
 * ZnxLoadImplementationDescription reads the file and creates the implementation named by the
 * root's "render" attribute. It then hands the parsed tree to DescriptionFill, which walks the
 * root's element children in document order and passes each to a filler for text properties,
 * constants, binding tables or binding operators. Tables and operators get their entries through
 * DescriptionAddEntry, which pairs a semantic destination with a source view chosen by element
 * name. The tree is freed only after filling, and the filter is asked afterwards because it judges
 * the filled values; a rejected result is destroyed together with its tables and operators.
 */
#include "sdk/utils/znx_implementation_description.h"

#include <cstring>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/foundation/znx_xml_reader.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_xref_manager.h"
#include "sdk/scene/znx_set_if_changed.h"
#include "sdk/shading/znx_binding_operator.h"
#include "sdk/shading/znx_binding_table.h"
#include "sdk/shading/znx_implementation.h"
#include "sdk/utils/znx_binding_entry_views.h"

namespace {

// Side indices handed to the entry views: the source is side 1 and the semantic destination is
// side 0.
constexpr int32_t kDescriptionSourceSide = 1;
constexpr int32_t kDescriptionDestinationSide = 0;

bool DescriptionNamed(const xmlNode* node, const char* name) {
  return ZnxXmlReader::IsElementNamed(node, name);
}

// A missing attribute reads as the empty string.
ZnxString DescriptionText(xmlNode* node, const char* name) {
  return ZnxXmlReader::GetAttribute(node, name, "");
}

void DescriptionSetText(ZnxProperty& property, const ZnxString& text) {
  ZnxSetIfChanged(property, text);
}

// Clamps a colour channel to [0, 1]; the test is written as !(value > 0) so NaN also becomes 0.
// Example: 2.5 gives 1.0, 0.25 stays 0.25, and -1 gives 0.0.
double DescriptionUnit(float value) {
  if (!(value > 0.0f)) return 0.0;
  return value > 1.0f ? 1.0 : static_cast<double>(value);
}

// Creates one constant under the implementation's constants property, typed by the element name,
// and parses the "val" attribute as that type. Elements with any other name, or a property that
// cannot be created, add nothing.
void DescriptionAddConstant(ZnxImplementation& implementation, xmlNode* element) {
  const ZnxDataType* type = nullptr;
  if (DescriptionNamed(element, "float")) type = &ZnxFloatDT;
  else if (DescriptionNamed(element, "integer")) type = &ZnxIntegerDT;
  else if (DescriptionNamed(element, "boolean")) type = &ZnxBoolDT;
  else if (DescriptionNamed(element, "color")) type = &ZnxColorDT;
  else if (DescriptionNamed(element, "string")) type = &ZnxWqStringDT;
  if (!type) return;

  const ZnxString name = DescriptionText(element, "name");
  ZnxProperty constant =
      ZnxProperty::CreateUnder(implementation.GetConstants(), *type, name.CStr(), "", true);
  if (!constant.IsValid()) return;
  if (type == &ZnxFloatDT) {
    ZnxSetIfChanged(constant, ZnxXmlReader::GetAttributeFloat(element, "val", 0.0f));
  } else if (type == &ZnxIntegerDT) {
    ZnxSetIfChanged(constant, ZnxXmlReader::GetAttributeInt(element, "val", 0));
  } else if (type == &ZnxBoolDT) {
    ZnxSetIfChanged(constant, ZnxXmlReader::GetAttributeBool(element, "val", false));
  } else if (type == &ZnxColorDT) {
    // Colours take three separate attributes, each clamped by DescriptionUnit; a missing channel
    // reads as 0.
    const ZnxVector3 colour(DescriptionUnit(ZnxXmlReader::GetAttributeFloat(element, "valR", 0.0f)),
                            DescriptionUnit(ZnxXmlReader::GetAttributeFloat(element, "valG", 0.0f)),
                            DescriptionUnit(ZnxXmlReader::GetAttributeFloat(element, "valB", 0.0f)));
    ZnxSetIfChanged(constant, colour);
  } else {
    // The only type left here is the string type, which keeps the raw attribute text.
    ZnxSetIfChanged(constant, DescriptionText(element, "val"));
  }
}

// The "|"-separated files of a "desc" or "code" element, each resolved against the search
// paths (the description's own folder among them); unresolved names are kept as cleaned.
ZnxString DescriptionResolveFiles(const ZnxString& list, ZnxXRefManager* references) {
  // Walks the list piece by piece, skipping empty pieces and rejoining the rest with single bars.
  // Example: "a.fx||b.fx" yields "a.fx", then an empty piece between the bars, then "b.fx", giving
  // "a.fx|b.fx". An empty list gives the empty string.
  ZnxString joined;
  const char* cursor = list.CStr();
  while (*cursor) {
    const char* end = std::strchr(cursor, '|');
    const size_t length = end ? static_cast<size_t>(end - cursor) : std::strlen(cursor);
    if (length > 0) {
      const ZnxString part(cursor, length);
      ZnxString resolved = part;
      // Without an xref manager each piece is kept as written.
      if (references) references->ResolvePath(part.CStr(), resolved);
      if (!joined.IsEmpty()) joined += '|';
      joined += resolved;
    }
    // Steps past the piece and at most one bar, so the next pass starts on the following piece or
    // on the terminator.
    cursor += length;
    if (*cursor == '|') ++cursor;
  }
  return joined;
}

// Only attributes that are present overwrite the table. The resolved list goes into both the
// relative and the absolute URL, and isCode picks the code properties instead of the desc ones.
void DescriptionFileList(ZnxBindingTable& table, xmlNode* element, bool isCode,
                         ZnxXRefManager* references) {
  if (ZnxXmlReader::HasAttribute(element, "val")) {
    const ZnxString files = DescriptionResolveFiles(DescriptionText(element, "val"), references);
    DescriptionSetText(isCode ? table.CodeRelativeURL : table.DescRelativeURL, files);
    DescriptionSetText(isCode ? table.CodeAbsoluteURL : table.DescAbsoluteURL, files);
  }
  if (ZnxXmlReader::HasAttribute(element, "tag")) {
    DescriptionSetText(isCode ? table.CodeTAG : table.DescTAG, DescriptionText(element, "tag"));
  }
}

// An entry whose destination is a shader semantic and whose source is of the given kind.
template <typename SourceView, typename Setter>
void DescriptionAddEntry(ZnxBindingTableBase& table, xmlNode* element, Setter setSource) {
  // The entry is added before any attribute is read, so an element missing "destination" or
  // "source" still adds an entry with empty text.
  ZnxBindingTableEntry& entry = table.AddNewEntry();
  ZnxSemanticSideView destination(&entry, kDescriptionDestinationSide, true);
  destination.SetSemantic(DescriptionText(element, "destination").CStr());
  // setSource is a member function of SourceView, so one template serves property, bindings,
  // operator and constant sources.
  SourceView source(&entry, kDescriptionSourceSide, true);
  (source.*setSource)(DescriptionText(element, "source").CStr());
}

// Tables accept property, bindings and operator sources plus the desc and code file lists; any
// other child, map_constant included, is ignored.
void DescriptionFillTable(ZnxBindingTable& table, xmlNode* bindings, ZnxXRefManager* references) {
  for (xmlNode* child = bindings->children; child; child = child->next) {
    // Text and comment nodes between elements are skipped.
    if (child->type != XML_ELEMENT_NODE) continue;
    if (DescriptionNamed(child, "map_interface")) {
      DescriptionAddEntry<ZnxPropertySideView>(table, child, &ZnxPropertySideView::SetProperty);
    } else if (DescriptionNamed(child, "map_bindings")) {
      DescriptionAddEntry<ZnxBindingsSideView>(table, child,
                                               &ZnxBindingsSideView::SetBindingTableName);
    } else if (DescriptionNamed(child, "map_operator")) {
      DescriptionAddEntry<ZnxOperatorSideView>(table, child, &ZnxOperatorSideView::SetOperatorName);
    } else if (DescriptionNamed(child, "desc")) {
      DescriptionFileList(table, child, false, references);
    } else if (DescriptionNamed(child, "code")) {
      DescriptionFileList(table, child, true, references);
    }
  }
}

// Operators take property, operator and constant sources; unlike tables they ignore map_bindings,
// desc and code.
void DescriptionFillOperator(ZnxBindingOperator& op, xmlNode* element) {
  for (xmlNode* child = element->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (DescriptionNamed(child, "map_interface")) {
      DescriptionAddEntry<ZnxPropertySideView>(op, child, &ZnxPropertySideView::SetProperty);
    } else if (DescriptionNamed(child, "map_operator")) {
      DescriptionAddEntry<ZnxOperatorSideView>(op, child, &ZnxOperatorSideView::SetOperatorName);
    } else if (DescriptionNamed(child, "map_constant")) {
      DescriptionAddEntry<ZnxConstantSideView>(op, child, &ZnxConstantSideView::SetConstant);
    }
  }
}

// A later "language", "api" or "root_bindings" element overwrites the text set by an earlier one,
// while each "bindings" and "operator" element adds a new object.
void DescriptionFill(ZnxImplementation& implementation, xmlNode* root, ZnxXRefManager* references) {
  for (xmlNode* child = root->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (DescriptionNamed(child, "language")) {
      DescriptionSetText(implementation.ShaderLanguage, DescriptionText(child, "name"));
      DescriptionSetText(implementation.ShaderLanguageVersion, DescriptionText(child, "version"));
    } else if (DescriptionNamed(child, "api")) {
      DescriptionSetText(implementation.RenderAPI, DescriptionText(child, "name"));
      DescriptionSetText(implementation.RenderAPIVersion, DescriptionText(child, "version"));
    } else if (DescriptionNamed(child, "root_bindings")) {
      DescriptionSetText(implementation.RootBindingName, DescriptionText(child, "name"));
    } else if (DescriptionNamed(child, "constants")) {
      for (xmlNode* constant = child->children; constant; constant = constant->next) {
        if (constant->type == XML_ELEMENT_NODE) DescriptionAddConstant(implementation, constant);
      }
    } else if (DescriptionNamed(child, "bindings")) {
      // A bindings element without "target" gets "default"; without "name" its table name is
      // empty.
      const ZnxString target = ZnxXmlReader::GetAttribute(child, "target", "default");
      ZnxBindingTable* table =
          implementation.AddNewTable(DescriptionText(child, "name").CStr(), target.CStr());
      // A null table or operator leaves that element's children unread.
      if (table) DescriptionFillTable(*table, child, references);
    } else if (DescriptionNamed(child, "operator")) {
      ZnxBindingOperator* op = implementation.AddNewBindingOperator(
          DescriptionText(child, "name").CStr(), DescriptionText(child, "function").CStr());
      if (op) DescriptionFillOperator(*op, child);
    }
  }
}

// The tables and operators go with the implementation: nothing of a rejected description
// stays behind in the manager.
void DescriptionDestroy(ZnxImplementation* implementation) {
  // Counts down from the last index, so destroying a source cannot shift one that has not been
  // visited yet. Operators are included, since they are ZnxBindingTableBase objects too.
  for (int32_t i = implementation->GetSourceObjectCount<ZnxBindingTableBase>() - 1; i >= 0; --i) {
    ZnxObject::Destroy(implementation->GetSourceObject<ZnxBindingTableBase>(i), false);
  }
  // The implementation goes last, after the objects it holds as sources.
  ZnxObject::Destroy(implementation, false);
}

}  // namespace

ZnxImplementation* ZnxLoadImplementationDescription(const char* path,
                                                   const ZnxImplementationMatcher& filter,
                                                   ZnxObject* object) {
  // Without a manager there is nowhere to create the implementation.
  if (!object || !object->GetManager()) return nullptr;
  // The reader drops DTD loading, validation fetches and network access from any options.
  xmlNode* root = ZnxXmlReader::ReadFile(path, XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID, nullptr);
  if (!root) return nullptr;
  // The render attribute both names the new object and becomes its render name.
  const ZnxString render = DescriptionText(root, "render");
  ZnxImplementation* implementation =
      ZnxImplementation::Create(object->GetManager(), render.CStr());
  if (implementation) {
    implementation->SetRenderName(render.CStr());
    DescriptionFill(*implementation, root, object->GetManager()->GetXRefManager());
  }
  // Freed after filling on both paths, since the fillers work on nodes of this tree.
  ZnxXmlReader::FreeDocumentOf(root);
  if (!implementation) return nullptr;
  // The filter runs on the filled object because it compares the API and language read from the
  // file.
  if (!filter.Match(implementation)) {
    DescriptionDestroy(implementation);
    return nullptr;
  }
  // Only an accepted implementation is connected, as a source of the object's root property; later
  // lookups find it there without reading the file again.
  object->GetRootProperty().ConnectSource(implementation);
  return implementation;
}
