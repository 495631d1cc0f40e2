Object.Destroy(nil)
Velk.GameObjectPoolFunction.RegisterPoolByGameObject(nil)
error('the end of the case')
