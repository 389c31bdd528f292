#!/usr/bin/env bash
# The layering check against small trees of its own: each case writes one include into a file of
# a folder and says whether the check must refuse it; a refusal must name the file and the line.
#
#   tests/scripts/check-layers-test.sh path/to/check-layers.sh
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | file | included path | refused (1) or allowed (0)
cases=(
  "core includes a screen|Common/net/Request.h|modules/tasks/MsgVC.h|1"
  "promoter screens include the task screens|modules/promoter/lists/List.cpp|modules/tasks/HomePageTableVC.h|1"
  "a library includes the app core|natter/NTApi.cpp|Common/CFunction.h|1"
  "the platform includes a library|platform/uikit/UIView.cpp|login/KPLoginError.h|1"
  "the codec includes the login facade|login/codec/KPLoginTea.h|login/KPLoginError.h|1"
  "the back-end includes the login facade|backend/account/AccountService.cpp|login/KPLoginClientService.h|1"
  "the back-end includes the platform|backend/core/Database.cpp|platform/foundation/NSData.h|1"
  "a counterpart includes a library|counterparts/mall/Mall.cpp|natter/NTApi.h|1"
  "the simulator includes a test|sim/Simulator.cpp|tests/support/TemporaryDirectory.h|1"
  "base includes the platform|base/Hex.cpp|platform/foundation/NSUUID.h|1"
  "base includes the codec|base/Hex.h|login/codec/KPLoginTea.h|1"
  "task screens include promoter screens|modules/tasks/HomeMoreVC.cpp|modules/promoter/HomeEntries.h|0"
  "the app core includes a library|Common/models/ShareModel.cpp|natter/NTApi.h|0"
  "the back-end includes the codec|backend/account/AccountService.cpp|login/codec/tlv/KPLoginTLVBase.h|0"
  "the login facade includes the codec|login/KPLoginClientService.h|login/codec/Forward.h|0"
  "the app includes a screen|app/AppDelegate.cpp|modules/tasks/MsgVC.h|0"
  "the simulator includes a counterpart|sim/Simulator.cpp|counterparts/mall/ShoppingApplication.h|0"
  "a test includes anything|tests/e2e/push/PushClientTest.cpp|sim/Simulator.h|0"
  "a file beside its includer|Common/net/VcNetManager.cpp|Common/net/TaskDelegate.h|0"
  "the platform includes base|platform/foundation/NSUUID.cpp|base/Hex.h|0"
  "the codec includes base|login/codec/tlv/account/KPLoginTLV0x4.cpp|base/Hex.h|0"
  "the back-end includes base|backend/core/FormDecoding.cpp|base/Hex.h|0"
)

failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r name file target refused <<<"$c"
  tree="$work/$RANDOM$RANDOM"
  mkdir -p "$tree/$(dirname "$file")"
  printf '#pragma once\n\n#include "%s"\n' "$target" >"$tree/$file"
  output=$("$check" "$tree" 2>&1)
  status=$?
  if [[ $refused == 1 ]]; then
    if [[ $status == 0 ]]; then
      echo "FAIL: $name: the check let $file include $target" >&2
      failed=1
    elif [[ $output != *"$file:3:"* ]]; then
      echo "FAIL: $name: the refusal does not name $file:3: $output" >&2
      failed=1
    fi
  elif [[ $status != 0 ]]; then
    echo "FAIL: $name: the check refused an allowed include: $output" >&2
    failed=1
  fi
done

# The tree itself follows the rule.
if ! "$check" >/dev/null; then
  echo "FAIL: this checkout breaks the layering rule" >&2
  failed=1
fi
exit $failed
