#pragma once
// Which document an object belongs to, and how it joins one: the scene layer's answers to the
// object layer's document queries.

// Fills the object layer's document lookup (ZnxManager::Create calls it).
void ZnxInstallDocumentMembership();
