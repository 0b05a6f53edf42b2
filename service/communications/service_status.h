// The handlers of status and file-folder report records: on the master, a
// service's status enters the "Services" list and its reports are compared
// with the master's; on every service, the requests for its reports and
// for newer files, and the files received.
//
// The thread operations call these; each takes the handling thread
// (request_thread.h: it receives the errors and "SummaryFilesTotal") and the
// record.
#pragma once

#include "service/communications/communications_info.h"
#include "service/communications/request_thread.h"

// The master: replaces the service's entry in the "Services" list by the
// record (keeping its "LastSynchronizationTime"), saves the list and asks a
// service that was not listed for its file-folder reports.
BOOL VOKMasterHandleStatus(CVOKCommunicationsRequestThread* thread, CZIBVOKCommunicationsInfo* record);
// The master: stores the service's processed object, compares the reports
// with the master's own and asks for, and sends, the newer files.
BOOL VOKMasterHandleFileFolderReports(CVOKCommunicationsRequestThread* thread, CZIBVOKCommunicationsInfo* record);
// The master's period: asks every listed service for its reports.
BOOL VOKMasterRequestReports(CVOKInfoBlock* processor);

// A service (master: the application's own reports) sends its file-folder
// reports to its master.
BOOL VOKServiceHandleRequestFileFolderReports(CVOKCommunicationsRequestThread* thread,
                                              CZIBVOKCommunicationsInfo* request, BOOL master);
// A service sends the files a request lists.
BOOL VOKServiceHandleRequestNewerFiles(CVOKCommunicationsRequestThread* thread, CZIBVOKCommunicationsInfo* request);
// A service writes the files a files record carries into its folders.
BOOL VOKServiceHandleFileFolderReportFiles(CVOKCommunicationsRequestThread* thread, CZIBVOKCommunicationsInfo* record);
