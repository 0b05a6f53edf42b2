// What the info block asks of the configuration layer above it: its text
// form as a configuration document.
//
// The configuration library installs its services at start-up; tests may
// install others with CVOKScopedConfigServices. Until something is installed
// the text form is refused (FALSE).
#pragma once

#include "platform/afx/afx.h"

class CVOKInfoBlock;

struct VOKConfigServices {
  // The block's configuration document (the block and its sub-blocks, no
  // stamping) joined with CR LF. FALSE with the errors on the block.
  BOOL (*writeBlockText)(CVOKInfoBlock* block, CString& text) = nullptr;
  // Reads the block from a configuration text of exactly one element. FALSE
  // with the errors on the block.
  BOOL (*readBlockText)(CVOKInfoBlock* block, const CString& text) = nullptr;
};

VOKConfigServices& ConfigServices();

// Installs services for the life of the scope and restores the earlier ones.
class CVOKScopedConfigServices {
 public:
  explicit CVOKScopedConfigServices(const VOKConfigServices& services) : m_previous(ConfigServices()) {
    ConfigServices() = services;
  }
  ~CVOKScopedConfigServices() { ConfigServices() = m_previous; }
  CVOKScopedConfigServices(const CVOKScopedConfigServices&) = delete;
  CVOKScopedConfigServices& operator=(const CVOKScopedConfigServices&) = delete;

 private:
  VOKConfigServices m_previous;
};
