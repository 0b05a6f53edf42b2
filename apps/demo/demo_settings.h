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
// The service that runs the policy, and the folder the moved attachments go
// to (drive C: lies in the machine root).
constexpr const char16_t* kVOKDemoServiceName = u"QKSchedulerMailbox";
constexpr const char16_t* kVOKDemoAttachmentsFolder = u"C:\\Attachments\\";
