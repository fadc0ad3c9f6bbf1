#pragma once

// An object that must not outlive a sign-in: it registers with the current plug-in session
// and is disposed at sign-off.
class ZVBRPluginSessionObject
{
public:
    virtual ~ZVBRPluginSessionObject() = default;
    // Called once at tear-down; may unregister this or other objects, or register new ones.
    virtual void dispose() {}
};
