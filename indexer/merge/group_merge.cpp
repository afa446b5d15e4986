// The group merge behind merge_group.
#include "indexer/merge/group_merge.h"

merge_outcome merge_group(merge_source *const *sources, int count, merge_sink &sink) {
  return merge_heads(sources, count, sink);
}
