#pragma once
// The animation of a property: its evaluator and its curve nodes in the animation layers of
// its owner's scene, the animation layer's answers to ZnxProperty's animation members.

// Fills the object layer's property animation lookup (ZnxManager::Create calls it).
void ZnxInstallPropertyAnimation();
