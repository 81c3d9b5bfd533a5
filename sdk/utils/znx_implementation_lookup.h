#pragma once
// Finding the shading implementation an object is drawn with for one target:
// "ImplementationPreview", "ImplementationMentalRay", "ImplementationCGFX",
// "ImplementationHLSL" or "ImplementationVKL". The object's connected implementations come
// first; otherwise a property named after the target holds the path of a description file,
// loaded once and kept as a source of the object.

class ZnxImplementation;
class ZnxObject;

// Null for a null object, any other target text, or when nothing is found along the chain of
// objects the property values are instanced from.
ZnxImplementation* ZnxGetImplementation(ZnxObject* object, const char* target);
