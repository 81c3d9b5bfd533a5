#pragma once
// Shading implementations described in an XML file: the root's "render" attribute names the
// implementation; "language", "api", "root_bindings", "constants", "bindings" and "operator"
// children fill it.

class ZnxImplementation;
class ZnxImplementationMatcher;
class ZnxObject;

// Builds the implementation that the file describes. When the filter accepts it, it becomes
// a source of the object and is returned. A file that cannot be read prints the reader's
// message; a rejected implementation is destroyed with its tables and operators. Null then.
ZnxImplementation* ZnxLoadImplementationDescription(const char* path,
                                                   const ZnxImplementationMatcher& filter,
                                                   ZnxObject* object);
