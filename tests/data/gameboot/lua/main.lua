-- The game scene's script for the boot tests: it says that it ran and answers the restart and stop calls.
Debug.Log("main: first line")
function OnMainRestart() Debug.Log("main: OnMainRestart") end
function OnMainStop() Debug.Log("main: OnMainStop") end
