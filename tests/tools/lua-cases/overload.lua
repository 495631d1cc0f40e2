Object.Destroy(GameObject.New('probe'), 'soon')
