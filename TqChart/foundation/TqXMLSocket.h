#pragma once

#include "TqChart/foundation/TqXMLAttribute.h"
#include "TqChart/foundation/TqXMLNode.h"

// The listener: derive and override what you subscribe to. Nodes and
// attributes live only during the reading pass; copy what you keep.
class CTqXMLSocket {
 public:
  virtual ~CTqXMLSocket() = default;
  virtual void OnNodeNotify(int id, CTqXMLNode* node);
  virtual void OnNodeValue(int id, CTqXMLNode* node);
  virtual void OnNodeCData(int id, CTqXMLNode* node);
  virtual void OnNodeCount(int id, CTqXMLNode* node);
  virtual void OnAttributeNotify(int id, CTqXMLNode* node, CTqXMLAttribute* attribute);
};
