local F = DorvFramework.GameObjectFunction
function logError(msg) Debug.LogWarning("logError got: " .. msg) end
F.GetComponent(F.NewWithNameParent("hero", nil), 9)
F.AddComponnent(F.New(), 64)
