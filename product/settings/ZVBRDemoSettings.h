#pragma once

// Settings that let a database made with the host's demo data quote and invoice at once:
// the demo business's currency (AUD) with rates for a few others, its sales tax (GST 10 %)
// as the default, a bank account and terms for documents to print, ways of paying, and the
// workshop and store its stock is kept at.
class ZVBRDemoSettings
{
public:
    // The flag in the settings dictionary "ZVBRPreferenceData" that they have been recorded.
    static constexpr const char *RecordedKey = "demoSettingsRecorded";

    // On a demo database whose flag is not yet set: sets the flag (first, in one step of the
    // database, so two users signing in together record them once), then records each kind
    // the database has none of yet, so nothing a user set is ever overwritten. false when
    // nothing was recorded (not a demo database, already done, or nobody signed in).
    static bool recordIfDemoDatabase();
};
