// The demonstration's names and configuration identities, which its
// configuration generator writes and its test reads back.
#pragma once

// The Exchange server of the demonstration and its share.
constexpr const char16_t* kVOKDemoServerName = u"MAIL01";
constexpr const char16_t* kVOKDemoShareName = u"Steward";
// The configuration IDs of the policy, its rule and the two assignments.
constexpr unsigned kVOKDemoPolicyConfigID = 1;
constexpr unsigned kVOKDemoRuleConfigID = 1;
constexpr unsigned kVOKDemoScheduledConfigID = 1;
constexpr unsigned kVOKDemoRealTimeConfigID = 2;
// The services that run the policy: the scheduler runs the scheduled
// assignment, the real-time service the real-time one.
struct VOKDemoService {
  const char16_t* name;
  const char16_t* displayName;
};
constexpr VOKDemoService kVOKDemoServices[] = {{u"QKSchedulerMailbox", u"Mail Steward Scheduler Mailbox"},
                                               {u"QKRealTimeMailbox", u"Mail Steward Real-Time Mailbox"}};
// The folder the moved attachments go to (drive C: lies in the machine
// root).
constexpr const char16_t* kVOKDemoAttachmentsFolder = u"C:\\Attachments\\";
// The folder the rule's attachment reports are written to, one CSV and one
// HTML file per mailbox processed (the policy's default report folder of
// mailboxes, in the settings of the server's share).
constexpr const char16_t* kVOKDemoReportsFolder = u"C:\\Steward\\Settings\\Reports Mailbox\\";
// The mailbox the real-time service logs on to, and its mail profile.
constexpr const char16_t* kVOKDemoServiceAccount = u"user010";
constexpr const char16_t* kVOKDemoServiceProfile = u"Mail Steward";
// The single-share service, which stores the moved attachments once each in
// the single share on the same server; its program folder lies beside the
// others'.
constexpr VOKDemoService kVOKDemoSingleShareService = {u"QKSingleShare", u"Mail Steward Single Share"};
// The web root of the server (drive C: lies in the machine root) and the
// single share's folder in it, which the web server serves.
constexpr const char16_t* kVOKDemoWebRoot = u"C:\\inetpub\\wwwroot";
constexpr const char16_t* kVOKDemoSingleShareFolder = u"SingleShare";
